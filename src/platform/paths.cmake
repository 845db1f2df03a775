# qlz_platform_paths: ExpandPath, SplitPath.
