# store benchmarks: loading a full catalog against reading its bytes, and the peak
# resident memory with that catalog open.
add_executable(qlz_store_bench
  store_bench.cpp)
target_link_libraries(qlz_store_bench PRIVATE qlz_store
  benchmark::benchmark)

add_executable(qlz_store_rss
  store_rss.cpp)
target_link_libraries(qlz_store_rss PRIVATE qlz_store)

# The cost of atomic changes: an add with and without the journal, a 2500-entry merge
# as one streamed change, and one edit of a full catalog beside its whole-catalog checksum.
add_executable(qlz_atomic_bench
  atomic_bench.cpp)
target_link_libraries(qlz_atomic_bench PRIVATE qlz_store qlz_test_support ZLIB::ZLIB
  benchmark::benchmark)
