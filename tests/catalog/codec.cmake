# catalog codec tests.
