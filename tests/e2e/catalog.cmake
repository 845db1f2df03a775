# catalog end-to-end tests
