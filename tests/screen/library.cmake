# library tests
