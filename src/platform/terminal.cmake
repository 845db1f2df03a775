# qlz_platform_exit: the ordered way out of the program (catalog closer, terminal restorer).
add_library(qlz_platform_exit STATIC
  program_exit.cpp)
target_link_libraries(qlz_platform_exit PUBLIC qlz_options)

# qlz_platform_terminal: the terminal interface, the key decoder and the signal flags,
# without any terminal library.
add_library(qlz_platform_terminal STATIC
  key_decoder.cpp
  signals.cpp)
target_link_libraries(qlz_platform_terminal PUBLIC qlz_options qlz_text qlz_platform_exit)

# qlz_platform_ncurses: the real terminal on ncursesw.
add_library(qlz_platform_ncurses STATIC
  ncurses_terminal.cpp)
target_link_libraries(qlz_platform_ncurses PUBLIC qlz_options qlz_platform_terminal
  ${CURSES_LIBRARIES})
target_include_directories(qlz_platform_ncurses PRIVATE ${CURSES_INCLUDE_DIRS})
