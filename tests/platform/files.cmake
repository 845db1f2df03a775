# file layer tests
