#qlz_platform_paths : ExpandPath, SplitPath, canonical directories.
add_library(qlz_platform_paths STATIC paths.cpp)
target_link_libraries(qlz_platform_paths PUBLIC qlz_options qlz_text)
