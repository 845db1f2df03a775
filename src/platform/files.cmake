# qlz_platform_files: POSIX files, directories, drives.
add_library(qlz_platform_files STATIC
  posix_file_system.cpp)
target_link_libraries(qlz_platform_files PUBLIC qlz_options)
