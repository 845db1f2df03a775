# qlz_platform_files: POSIX files, directories, drives.
add_library(qlz_platform_files STATIC
  file_system.cpp
  posix_file_system.cpp)
target_link_libraries(qlz_platform_files PUBLIC qlz_options)

# qlz_platform_printer: the print queue through lp, and printer devices or files.
add_library(qlz_platform_printer STATIC
  posix_printer.cpp)
target_link_libraries(qlz_platform_printer PUBLIC qlz_options qlz_platform_files qlz_text)
