# statistics tests
add_executable(qlz_statistics_test statistics_screen_test.cpp)
target_include_directories(qlz_statistics_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(qlz_statistics_test PRIVATE
  QLZ_TEST_LIBRARY_DIR="${CMAKE_BINARY_DIR}")
target_link_libraries(qlz_statistics_test PRIVATE qlz_statistics qlz_platform_terminal
  qlz_test_support GTest::gtest_main)
add_dependencies(qlz_statistics_test qlz_screen_library_file)
gtest_discover_tests(qlz_statistics_test)
