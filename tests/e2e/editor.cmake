# entry form end-to-end test: the add command in the real program.
add_test(NAME entry_form_e2e
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/entry_form_e2e.sh $<TARGET_FILE:qlzindex>)
set_tests_properties(entry_form_e2e PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
