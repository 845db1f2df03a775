add_executable(qlz_terminal_test
  key_decoder_test.cpp
  pc_colors_test.cpp
  signals_test.cpp)
target_link_libraries(qlz_terminal_test PRIVATE qlz_platform_terminal qlz_test_support GTest::gtest_main)
gtest_discover_tests(qlz_terminal_test)

# The real terminal on pseudo-terminals, through a small probe program.
add_executable(qlz_terminal_probe
  terminal_probe.cpp)
target_link_libraries(qlz_terminal_probe PRIVATE qlz_screen qlz_platform_ncurses)
add_executable(qlz_pty_terminal_test
  pty_terminal_test.cpp)
target_compile_definitions(qlz_pty_terminal_test PRIVATE
  QLZ_PROBE_PATH="$<TARGET_FILE:qlz_terminal_probe>")
target_link_libraries(qlz_pty_terminal_test PRIVATE qlz_options qlz_test_support GTest::gtest_main util)
add_dependencies(qlz_pty_terminal_test qlz_terminal_probe)
gtest_discover_tests(qlz_pty_terminal_test)
