# foundation benchmarks: entry codec, no-case search, keyword dictionary.
add_executable(qlz_foundation_bench
  foundation_bench.cpp)
target_link_libraries(qlz_foundation_bench PRIVATE qlz_codec benchmark::benchmark)
