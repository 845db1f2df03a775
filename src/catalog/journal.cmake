# qlz_journal: the rollback journal of a catalog and the atomic application of the writes
# of one catalog operation through it.
add_library(qlz_journal STATIC
  rollback_journal.cpp
  catalog_change.cpp)
target_link_libraries(qlz_journal PUBLIC qlz_options qlz_platform_files PRIVATE ZLIB::ZLIB PkgConfig::XXHASH)
