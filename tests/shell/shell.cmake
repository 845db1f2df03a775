# shell tests
add_executable(qlz_shell_tests
  app_test.cpp
  command_line_test.cpp
  main_menu_test.cpp
  program_test.cpp)
target_link_libraries(qlz_shell_tests PRIVATE qlz_program qlz_shell qlz_command_line
  qlz_platform_files qlz_platform_terminal qlz_test_support GTest::gtest_main)
target_compile_definitions(qlz_shell_tests PRIVATE QLZ_BUILD_DIR="${CMAKE_BINARY_DIR}")
target_include_directories(qlz_shell_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
add_dependencies(qlz_shell_tests qlz_screen_library_file)
gtest_discover_tests(qlz_shell_tests)

# The built screen library against the places the program writes over its pictures.
add_executable(qlz_shell_layout_tests
  layout_test.cpp)
target_link_libraries(qlz_shell_layout_tests PRIVATE qlz_library qlz_platform_files
  qlz_platform_terminal qlz_test_support GTest::gtest_main)
target_compile_definitions(qlz_shell_layout_tests PRIVATE QLZ_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(qlz_shell_layout_tests qlz_screen_library_file)
gtest_discover_tests(qlz_shell_layout_tests)
