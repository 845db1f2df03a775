# qlz_statistics: the catalog statistics screen.
add_library(qlz_statistics STATIC
  statistics_screen.cpp)
target_link_libraries(qlz_statistics PUBLIC qlz_options qlz_dialogs qlz_store qlz_entries
  qlz_shell qlz_widgets qlz_library qlz_screen qlz_text)
