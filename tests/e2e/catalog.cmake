# catalog end-to-end tests: create, load, statistics and merge in the real program.
add_test(NAME catalog_e2e
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/catalog_e2e.sh $<TARGET_FILE:qlzindex>)
set_tests_properties(catalog_e2e PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
add_test(NAME signal_e2e
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/signal_e2e.sh $<TARGET_FILE:qlzindex>)
set_tests_properties(signal_e2e PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
# The fault sweep over the real program: its short form runs here; the full one (some
# minutes) by hand: fault_sweep_e2e.sh build/qlzindex build/tests/e2e/qlz_catalog_probe full
add_executable(qlz_catalog_probe catalog_probe.cpp)
target_link_libraries(qlz_catalog_probe PRIVATE qlz_store qlz_platform_paths)
add_test(NAME fault_sweep_e2e
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/fault_sweep_e2e.sh $<TARGET_FILE:qlzindex>
    $<TARGET_FILE:qlz_catalog_probe> short)
# Its runs go 4 at a time: ctest counts them as 4 of its -j jobs.
set_tests_properties(fault_sweep_e2e PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77 PROCESSORS 4
  ENVIRONMENT QLZ_SWEEP_JOBS=4)
add_test(NAME lock_e2e
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/lock_e2e.sh $<TARGET_FILE:qlzindex>
    $<TARGET_FILE:qlz_catalog_probe>)
set_tests_properties(lock_e2e PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
# A catalog on media the user may not write, opened by an unprivileged user from an
# installed tree.
add_test(NAME write_protect_e2e
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/write_protect_e2e.sh ${CMAKE_BINARY_DIR})
set_tests_properties(write_protect_e2e PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
