# Tests of the support layer: the fault-injecting and crash-recording file layers over the
# real one, and the in-memory terminal.
add_executable(qlz_support_test
  ${CMAKE_CURRENT_LIST_DIR}/fault_file_system_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crash_file_system_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memory_terminal_test.cpp)
target_link_libraries(qlz_support_test PRIVATE qlz_platform_files qlz_platform_terminal
  qlz_test_support GTest::gtest_main)
gtest_discover_tests(qlz_support_test)
