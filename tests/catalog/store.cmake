# catalog store tests.
