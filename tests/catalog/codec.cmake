# catalog codec tests.
add_executable(qlz_codec_test
  codec_test.cpp
  record_reader_test.cpp)
target_include_directories(qlz_codec_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(qlz_codec_test PRIVATE qlz_codec qlz_test_support GTest::gtest_main)
gtest_discover_tests(qlz_codec_test)
