# The option dialog: one menu item read, chosen, set and confirmed; the ink maintenance actions
# and wizards on its action page; the hand-over to the group item and card group dialogs.
add_library(ps_option_dialog STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uSetItem.h ${CMAKE_CURRENT_LIST_DIR}/uSetItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uSetItemInk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ItemDialogs.h ${CMAKE_CURRENT_LIST_DIR}/ItemDialogs.cpp)
target_link_libraries(ps_option_dialog PUBLIC ps_shell_gui ps_group_dialog ps_card_dialog ps_head_sn
  ps_holecheck_files ps_action_pictures Qt6::Widgets)
ps_target_defaults(ps_option_dialog)
