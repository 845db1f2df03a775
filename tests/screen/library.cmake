# The screen library reader, and its compiler and decompiler.
add_executable(qlz_library_tests
  screen_library_test.cpp
  tsl_build_test.cpp)
target_link_libraries(qlz_library_tests PRIVATE
  qlz_library qlz_tsl_build qlz_platform_files qlz_platform_terminal qlz_test_support GTest::gtest_main)
# The round trip and the opening test read the library the build made.
add_dependencies(qlz_library_tests qlz_screen_library_file)
target_compile_definitions(qlz_library_tests PRIVATE
  QLZ_BUILT_LIBRARY="${CMAKE_BINARY_DIR}/VUZODUZA.TSL")
gtest_discover_tests(qlz_library_tests)
