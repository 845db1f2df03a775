# path tests
