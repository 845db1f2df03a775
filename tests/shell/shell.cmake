# shell tests
add_executable(qlz_shell_test
  app_test.cpp
  command_line_test.cpp
  main_menu_test.cpp
  program_test.cpp)
target_link_libraries(qlz_shell_test PRIVATE qlz_program qlz_shell qlz_command_line
  qlz_platform_files qlz_platform_terminal qlz_test_support GTest::gtest_main)
target_compile_definitions(qlz_shell_test PRIVATE QLZ_BUILD_DIR="${CMAKE_BINARY_DIR}")
target_include_directories(qlz_shell_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)
add_dependencies(qlz_shell_test qlz_screen_library_file)
gtest_discover_tests(qlz_shell_test)

# The built screen library against the places the program writes over its pictures.
add_executable(qlz_shell_layout_test
  layout_test.cpp)
target_link_libraries(qlz_shell_layout_test PRIVATE qlz_library qlz_platform_files
  qlz_platform_terminal qlz_test_support GTest::gtest_main)
target_compile_definitions(qlz_shell_layout_test PRIVATE QLZ_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(qlz_shell_layout_test qlz_screen_library_file)
gtest_discover_tests(qlz_shell_layout_test)
