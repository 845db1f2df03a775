# search benchmarks: the scans and the sort over a full catalog beside their baselines
# (a whole-file read and folded scan, sqlite3 in memory, std::sort).
find_package(PkgConfig REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
add_executable(qlz_search_bench
  search_bench.cpp)
target_link_libraries(qlz_search_bench PRIVATE qlz_search_core PkgConfig::SQLITE3
  benchmark::benchmark)
