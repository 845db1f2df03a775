# qlz_shell: start-up, main menu, information and exit screens.
