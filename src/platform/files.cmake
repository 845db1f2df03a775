# qlz_platform_files: POSIX files, directories, drives, and the layers for tests that
# inject faults and record writes for crash replay.
add_library(qlz_platform_files STATIC
  posix_file_system.cpp
  fault_file_system.cpp
  crash_file_system.cpp)
target_link_libraries(qlz_platform_files PUBLIC qlz_options)
