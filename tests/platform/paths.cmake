# path tests
add_executable(qlz_paths_test paths_test.cpp)
target_link_libraries(qlz_paths_test PRIVATE qlz_platform_paths qlz_test_support GTest::gtest_main)
gtest_discover_tests(qlz_paths_test)
