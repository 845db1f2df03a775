# catalog codec tests.
add_executable(qlz_codec_test
  codec_test.cpp)
target_link_libraries(qlz_codec_test PRIVATE qlz_codec GTest::gtest_main)
gtest_discover_tests(qlz_codec_test)
