# main line end-to-end tests
