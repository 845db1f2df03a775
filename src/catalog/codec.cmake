# catalog codec targets.
