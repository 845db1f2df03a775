add_library(qlz_screen STATIC
  text_screen.cpp)
target_link_libraries(qlz_screen PUBLIC qlz_options qlz_platform_terminal)
