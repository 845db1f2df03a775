# qlz_entry_store: storing the entries the form accepts, and the add command.
add_library(qlz_entry_store STATIC entry_store.cpp)
target_link_libraries(qlz_entry_store PUBLIC qlz_options qlz_entry_form qlz_dialogs qlz_store qlz_entries
  qlz_widgets qlz_library)
