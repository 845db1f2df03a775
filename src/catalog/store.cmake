# qlz_store: the catalog index (load, create, commit, close), entry storage and the
# disk-error retry prompts.
add_library(qlz_store STATIC
  catalog_index.cpp
  entry_storage.cpp
  disk_retry.cpp)
target_link_libraries(qlz_store PUBLIC qlz_options qlz_codec qlz_entries qlz_widgets
  qlz_platform_files qlz_journal)
