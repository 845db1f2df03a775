# catalog commands tests.
