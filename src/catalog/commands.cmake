# qlz_commands: the load and create commands, the file chooser and the merge.
add_library(qlz_commands STATIC
  file_chooser.cpp
  catalog_selection.cpp
  catalog_merge.cpp)
target_link_libraries(qlz_commands PUBLIC qlz_options qlz_store qlz_codec qlz_entries
  qlz_widgets qlz_library qlz_screen qlz_platform_paths qlz_platform_files qlz_text)
