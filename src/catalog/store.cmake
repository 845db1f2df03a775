# qlz_store: the catalog index (load, create, commit, close), entry storage, the retried
# transfers and the merge, reporting through StoreEvents; every change goes to the file
# through the rollback journal. Also where a catalog file is (catalog_location).
add_library(qlz_store STATIC
  catalog_index.cpp
  catalog_location.cpp
  entry_storage.cpp
  disk_retry.cpp
  catalog_merge.cpp
  store_transaction.cpp
  restored_file.cpp)
target_link_libraries(qlz_store PUBLIC qlz_options qlz_codec qlz_entries qlz_text
  qlz_platform_files qlz_platform_paths qlz_journal)
