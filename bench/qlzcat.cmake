# qlzcat benchmarks: find over a shelf of 40 full catalogs beside grep -ci over their CSV
# exports; stats as a whole process beside the bulk build of the same keyword lists.
add_executable(qlz_qlzcat_bench
  qlzcat_bench.cpp)
target_link_libraries(qlz_qlzcat_bench PRIVATE qlz_qlzcat benchmark::benchmark)
add_dependencies(qlz_qlzcat_bench qlzcat)
target_compile_definitions(qlz_qlzcat_bench PRIVATE QLZ_QLZCAT="$<TARGET_FILE:qlzcat>")
