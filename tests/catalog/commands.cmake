# catalog commands tests: chooser, load and create, merge.
add_executable(qlz_commands_test
  file_chooser_test.cpp
  catalog_selection_test.cpp
  catalog_merge_test.cpp)
target_include_directories(qlz_commands_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(qlz_commands_test PRIVATE QLZ_TEST_LIBRARY_DIR="${CMAKE_BINARY_DIR}")
target_link_libraries(qlz_commands_test PRIVATE qlz_commands qlz_platform_terminal
  GTest::gtest_main)
add_dependencies(qlz_commands_test qlz_screen_library_file)
gtest_discover_tests(qlz_commands_test)
