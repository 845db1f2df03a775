# qlz_search_core: the match list, its orders and sort, and the scans that fill it.
add_library(qlz_search_core STATIC
  match_sort.cpp
  entry_scan.cpp)
target_link_libraries(qlz_search_core PUBLIC qlz_options qlz_store qlz_codec qlz_entries
  qlz_widgets qlz_text)
