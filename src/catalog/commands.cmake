# catalog commands targets.
