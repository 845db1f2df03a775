# qlz_search: the match list browser, the keyword index, the entry
# viewer and the browse and search commands.
add_library(qlz_search STATIC
  match_browser.cpp
  keyword_index.cpp
  entry_viewer.cpp
  search_commands.cpp)
target_link_libraries(qlz_search PUBLIC qlz_options qlz_search_core qlz_dialogs qlz_store qlz_entries
  qlz_entry_store qlz_entry_form qlz_widgets qlz_library qlz_screen qlz_text)
