# catalog store targets.
