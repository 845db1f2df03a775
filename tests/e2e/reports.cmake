# report end-to-end test: a complete report to a disk file from the match list, its bytes,
# a refused existing name, and one entry printed from the viewer to a P= printer file.
add_test(NAME report_e2e
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/report_e2e.sh $<TARGET_FILE:qlzindex>)
set_tests_properties(report_e2e PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
