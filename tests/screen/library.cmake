# The screen library reader.
add_executable(qlz_library_test
  screen_library_test.cpp)
target_link_libraries(qlz_library_test PRIVATE
  qlz_library qlz_tsl_build qlz_platform_files qlz_platform_terminal qlz_test_support GTest::gtest_main)
gtest_discover_tests(qlz_library_test)
