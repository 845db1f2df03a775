# qlz_statistics: the catalog statistics screen.
