# browse and search end-to-end test: searches, viewer, orders and a delete in the real
# program.
add_test(NAME search_e2e
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/search_e2e.sh $<TARGET_FILE:qlzindex>)
set_tests_properties(search_e2e PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
