# qlzcat benchmarks: find over a shelf of 40 full catalogs beside grep -ci over their CSV
# exports.
add_executable(qlz_qlzcat_bench
  qlzcat_bench.cpp)
target_link_libraries(qlz_qlzcat_bench PRIVATE qlz_qlzcat benchmark::benchmark)
