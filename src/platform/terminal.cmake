add_library(qlz_platform_terminal STATIC
  program_exit.cpp
  memory_terminal.cpp
  key_decoder.cpp
  signals.cpp
  ncurses_terminal.cpp)
target_link_libraries(qlz_platform_terminal PUBLIC qlz_options qlz_text ${CURSES_LIBRARIES})
target_include_directories(qlz_platform_terminal PRIVATE ${CURSES_INCLUDE_DIRS})
