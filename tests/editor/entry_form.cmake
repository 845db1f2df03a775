# entry form tests: the form on an in-memory terminal with the built screen library, and
# the form layout against that library's pictures.
add_executable(qlz_entry_form_test
  entry_form_test.cpp
  form_layout_test.cpp)
target_include_directories(qlz_entry_form_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(qlz_entry_form_test PRIVATE
  QLZ_TEST_LIBRARY_DIR="${CMAKE_BINARY_DIR}"
  QLZ_LIBRARY_FILE="${CMAKE_BINARY_DIR}/VUZODUZA.TSL")
target_link_libraries(qlz_entry_form_test PRIVATE qlz_entry_form qlz_store qlz_platform_files
  qlz_platform_terminal qlz_test_support GTest::gtest_main)
add_dependencies(qlz_entry_form_test qlz_screen_library_file)
gtest_discover_tests(qlz_entry_form_test)
