# qlz_codec: the catalog file's bytes and the walk over its records.
add_library(qlz_codec STATIC
  catalog_format.cpp
  record_reader.cpp)
target_link_libraries(qlz_codec PUBLIC qlz_options qlz_entries qlz_platform_files)
