# qlz_store: the catalog index (load, create, commit, close), entry storage, the retried
# transfers and the merge, reporting through StoreEvents; every change goes to the file
# through the rollback journal.
add_library(qlz_store STATIC
  catalog_index.cpp
  entry_storage.cpp
  disk_retry.cpp
  catalog_merge.cpp
  store_transaction.cpp
  restored_file.cpp)
target_link_libraries(qlz_store PUBLIC qlz_options qlz_codec qlz_entries qlz_text
  qlz_platform_files qlz_journal)
