# qlz_search_core: the orders and sort of the match list and the scans that fill it. It
# knows no screen: progress, cancelling and device errors go through StoreEvents.
add_library(qlz_search_core STATIC
  match_sort.cpp
  entry_scan.cpp
  search_modes.cpp)
target_link_libraries(qlz_search_core PUBLIC qlz_options qlz_search_state qlz_store qlz_codec
  qlz_entries qlz_text)
