# layout tests of the search, form and report pictures
add_executable(qlz_content_layout_test
  content_layout_test.cpp)
target_link_libraries(qlz_content_layout_test PRIVATE
  qlz_widgets qlz_library qlz_platform_files qlz_platform_terminal qlz_test_support GTest::gtest_main)
target_compile_definitions(qlz_content_layout_test PRIVATE
  QLZ_LIBRARY_FILE="${CMAKE_BINARY_DIR}/VUZODUZA.TSL")
add_dependencies(qlz_content_layout_test qlz_screen_library_file)
gtest_discover_tests(qlz_content_layout_test)
