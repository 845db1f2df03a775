# catalog codec targets.
add_library(qlz_codec STATIC
  catalog_format.cpp)
target_link_libraries(qlz_codec PUBLIC qlz_options qlz_entries)
