# file layer tests
add_executable(qlz_platform_files_test
  posix_file_system_test.cpp
  fault_file_system_test.cpp
  crash_file_system_test.cpp)
target_include_directories(qlz_platform_files_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(qlz_platform_files_test PRIVATE qlz_platform_files qlz_test_support GTest::gtest_main)
gtest_discover_tests(qlz_platform_files_test)
