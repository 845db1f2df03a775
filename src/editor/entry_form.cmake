# qlz_entry_form: the entry form, its layout and the category menu.
add_library(qlz_entry_form STATIC entry_form.cpp)
target_link_libraries(qlz_entry_form PUBLIC qlz_options qlz_widgets qlz_entries
  qlz_library qlz_screen qlz_text)
