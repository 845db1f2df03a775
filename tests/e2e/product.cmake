# The product as a newcomer meets it: manual pages, an install into any prefix, the
# Debian package, and scripts/run in a fresh copy of the sources.
add_test(NAME man_pages
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/man_pages.sh
    ${PROJECT_SOURCE_DIR}/man/qlzindex.1 ${PROJECT_SOURCE_DIR}/man/qlzcat.1)
set_tests_properties(man_pages PROPERTIES TIMEOUT 60 SKIP_RETURN_CODE 77)
add_test(NAME install_e2e
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install_e2e.sh ${CMAKE_BINARY_DIR}
    ${PROJECT_SOURCE_DIR}/data/sample/sample.txt)
set_tests_properties(install_e2e PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
add_test(NAME deb_package
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/deb_package.sh ${CMAKE_BINARY_DIR})
set_tests_properties(deb_package PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)
add_test(NAME run_e2e
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/run_e2e.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(run_e2e PROPERTIES TIMEOUT 900 SKIP_RETURN_CODE 77)
