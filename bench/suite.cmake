# The benchmark suite on generated full catalogs: load, dictionary and merge beside their
# yardsticks (headless), and the real program on a pseudo-terminal.
add_executable(qlz_catalog_suite_bench
  catalog_suite_bench.cpp)
target_link_libraries(qlz_catalog_suite_bench PRIVATE qlz_store qlz_test_support
  benchmark::benchmark)

add_executable(qlz_trivial_curses
  trivial_curses.cpp)
target_include_directories(qlz_trivial_curses PRIVATE ${CURSES_INCLUDE_DIRS})
target_link_libraries(qlz_trivial_curses PRIVATE ${CURSES_LIBRARIES})

add_executable(qlz_program_bench
  program_bench.cpp)
target_link_libraries(qlz_program_bench PRIVATE qlz_dialogs qlz_platform_ncurses
  benchmark::benchmark util)
add_dependencies(qlz_program_bench qlzindex qlz_trivial_curses)
target_compile_definitions(qlz_program_bench PRIVATE
  QLZ_PROGRAM="$<TARGET_FILE:qlzindex>"
  QLZ_TRIVIAL_CURSES="$<TARGET_FILE:qlz_trivial_curses>"
  QLZ_BUILD_DIR="${CMAKE_BINARY_DIR}/")

# Growth of load, search, sort, report and merge over N = 100 to 2500 entries.
add_executable(qlz_growth_bench
  growth_bench.cpp)
target_link_libraries(qlz_growth_bench PRIVATE qlz_reports qlz_search_core qlz_platform_printer
  qlz_test_support benchmark::benchmark)
