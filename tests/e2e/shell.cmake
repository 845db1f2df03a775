# main line end-to-end tests
add_test(NAME shell_e2e
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/shell_e2e.sh $<TARGET_FILE:qlzindex>)
set_tests_properties(shell_e2e PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)

# the command line: catalog names, refused words, unusable terminals, a missing library
add_test(NAME args_e2e
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/args_e2e.sh $<TARGET_FILE:qlzindex>)
set_tests_properties(args_e2e PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)

# stop and continue under a job-control shell: Ctrl-Z, SIGTSTP, SIGSTOP and SIGCONT, fg
add_test(NAME stop_e2e
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/stop_e2e.sh $<TARGET_FILE:qlzindex>)
set_tests_properties(stop_e2e PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
