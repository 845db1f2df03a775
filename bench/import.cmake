# qlzcat import of a realistic 2500-row CSV beside sqlite3's .import of the same CSV:
# whole processes, paired and alternating in one run. The built qlzcat is the one run.
add_executable(qlz_import_bench
  import_bench.cpp)
target_link_libraries(qlz_import_bench PRIVATE qlz_catalog_text qlz_codec benchmark::benchmark)
add_dependencies(qlz_import_bench qlzcat)
target_compile_definitions(qlz_import_bench PRIVATE QLZ_QLZCAT="$<TARGET_FILE:qlzcat>")
