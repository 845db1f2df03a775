# The benchmark suite on generated full catalogs: load, dictionary and merge beside their
# yardsticks (headless), and the real program on a pseudo-terminal.
add_executable(qlz_catalog_suite_bench
  catalog_suite_bench.cpp)
target_link_libraries(qlz_catalog_suite_bench PRIVATE qlz_store
  benchmark::benchmark)
