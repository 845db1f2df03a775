# qlz_shell: the main background, information screen, main menu and exit screen.
add_library(qlz_shell STATIC
  main_menu.cpp)
target_link_libraries(qlz_shell PUBLIC qlz_options qlz_widgets qlz_library qlz_screen qlz_text)

# qlz_program: the program object, start-up and the run of the whole program, with the
# commands behind the menu (apart from qlz_shell, which the statistics screen builds on).
add_library(qlz_program STATIC
  app.cpp
  program.cpp)
target_link_libraries(qlz_program PUBLIC qlz_options qlz_shell qlz_statistics qlz_dialogs
  qlz_search qlz_reports qlz_entry_store qlz_store qlz_search_state qlz_platform_printer
  qlz_widgets qlz_library qlz_screen qlz_platform_terminal qlz_command_line qlz_text)

# qlz_command_line: the program's arguments and its --help and --version texts.
add_library(qlz_command_line STATIC
  command_line.cpp)
target_link_libraries(qlz_command_line PUBLIC qlz_options qlz_platform_paths CLI11::CLI11)
