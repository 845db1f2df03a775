# qlz_library: the screen library reader, colour scheme, display options.
