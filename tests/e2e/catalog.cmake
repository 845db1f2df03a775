# catalog end-to-end tests: create, load, statistics and merge in the real program.
add_test(NAME catalog_e2e
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/catalog_e2e.sh $<TARGET_FILE:qlzindex>)
set_tests_properties(catalog_e2e PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
add_test(NAME signal_e2e
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/signal_e2e.sh $<TARGET_FILE:qlzindex>)
set_tests_properties(signal_e2e PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
