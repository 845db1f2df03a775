# report benchmark: a complete report of a full realistic catalog to a file beside its
# floor (read, decode, format, write once).
add_executable(qlz_report_bench
  report_bench.cpp)
target_link_libraries(qlz_report_bench PRIVATE qlz_reports qlz_platform_printer
  qlz_test_support benchmark::benchmark)
