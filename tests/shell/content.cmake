# layout tests of the search, form and report pictures
