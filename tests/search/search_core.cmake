# search core tests: the orders and sort, the scans and the entry reader, with scripted
# store events (no terminal).
add_executable(qlz_search_core_test
  match_sort_test.cpp
  entry_scan_test.cpp)
target_include_directories(qlz_search_core_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(qlz_search_core_test PRIVATE qlz_search_core qlz_test_support
  GTest::gtest_main)
gtest_discover_tests(qlz_search_core_test)
