# search screen tests: the browsers, the search commands and the viewer.
add_executable(qlz_search_ui_test
  match_browser_test.cpp
  keyword_index_test.cpp
  entry_viewer_test.cpp
  search_commands_test.cpp)
target_include_directories(qlz_search_ui_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(qlz_search_ui_test PRIVATE QLZ_TEST_LIBRARY_DIR="${CMAKE_BINARY_DIR}")
target_link_libraries(qlz_search_ui_test PRIVATE qlz_search qlz_test_support
  GTest::gtest_main)
add_dependencies(qlz_search_ui_test qlz_screen_library_file)
gtest_discover_tests(qlz_search_ui_test)
