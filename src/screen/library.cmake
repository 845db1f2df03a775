# qlz_library: the screen library reader, colour scheme, display options.
add_library(qlz_library STATIC
  screen_library.cpp)
target_link_libraries(qlz_library PUBLIC qlz_options qlz_screen qlz_platform_terminal qlz_platform_files
  qlz_text)
