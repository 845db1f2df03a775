# storing tests: the add command and EditAndStoreEntry on a scratch catalog with the
# fault-injecting file layer.
add_executable(qlz_entry_store_test
  entry_store_test.cpp
  entry_edit_test.cpp)
target_include_directories(qlz_entry_store_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(qlz_entry_store_test PRIVATE
  QLZ_TEST_LIBRARY_DIR="${CMAKE_BINARY_DIR}")
target_link_libraries(qlz_entry_store_test PRIVATE qlz_entry_store qlz_platform_files
  qlz_platform_terminal qlz_test_support GTest::gtest_main)
add_dependencies(qlz_entry_store_test qlz_screen_library_file)
gtest_discover_tests(qlz_entry_store_test)
