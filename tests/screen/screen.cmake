add_executable(qlz_screen_test
  text_screen_test.cpp)
target_link_libraries(qlz_screen_test PRIVATE qlz_screen qlz_text qlz_test_support GTest::gtest_main)
gtest_discover_tests(qlz_screen_test)
