# qlz_platform_files: POSIX files, the fault-injecting layer, directories, drives.
