# printer tests: the print queue through a fake lp, devices and files.
add_executable(qlz_platform_printer_test
  printer_test.cpp)
target_include_directories(qlz_platform_printer_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(qlz_platform_printer_test PRIVATE qlz_platform_printer GTest::gtest_main)
gtest_discover_tests(qlz_platform_printer_test)
