add_library(qlz_platform_terminal STATIC
  program_exit.cpp)
target_link_libraries(qlz_platform_terminal PUBLIC qlz_options)
