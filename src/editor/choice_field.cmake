# qlz_choice_field: the fixed-choice input field.
add_library(qlz_choice_field STATIC choice_field.cpp)
target_link_libraries(qlz_choice_field PUBLIC qlz_options qlz_widgets qlz_screen)
