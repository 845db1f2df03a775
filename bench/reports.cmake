# report benchmark: a complete report of a full catalog to a file against reading its
# entries alone.
add_executable(qlz_report_bench
  report_bench.cpp)
target_link_libraries(qlz_report_bench PRIVATE qlz_reports qlz_platform_printer
  qlz_test_support benchmark::benchmark)
