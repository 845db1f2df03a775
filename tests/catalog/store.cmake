# catalog store tests: with scripted store events, no terminal at all.
add_executable(qlz_store_test
  catalog_index_test.cpp
  entry_storage_test.cpp
  store_events_test.cpp
  rollback_journal_test.cpp
  atomic_change_test.cpp
  write_protect_test.cpp)
target_include_directories(qlz_store_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(qlz_store_test PRIVATE qlz_store qlz_test_support GTest::gtest_main)
gtest_discover_tests(qlz_store_test)

# the journal as outside input: hostile, stale and foreign journals, leftovers and names
# that are no regular file, met by the store and by qlzcat.
add_executable(qlz_journal_recovery_test journal_recovery_test.cpp)
target_include_directories(qlz_journal_recovery_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(qlz_journal_recovery_test PRIVATE qlz_store qlz_qlzcat qlz_test_support
  GTest::gtest_main)
gtest_discover_tests(qlz_journal_recovery_test)
