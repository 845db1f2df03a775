# Bytes the real terminal sends per screen change (run on a pseudo-terminal).
add_executable(qlz_screen_bench
  screen_bench.cpp)
target_link_libraries(qlz_screen_bench PRIVATE qlz_screen qlz_test_support qlz_platform_ncurses benchmark::benchmark util)
target_compile_definitions(qlz_screen_bench PRIVATE QLZ_DATA_SOURCE_DIR="${PROJECT_SOURCE_DIR}/data")
