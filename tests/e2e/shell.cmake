# main line end-to-end tests
add_test(NAME shell_e2e
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/shell_e2e.sh $<TARGET_FILE:qlzindex>)
set_tests_properties(shell_e2e PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
