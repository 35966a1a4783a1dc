# The group item dialog: the items of one sub-group side by side, read and written together.
add_library(ps_group_dialog STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uSetGroupItem.h ${CMAKE_CURRENT_LIST_DIR}/uSetGroupItem.cpp)
target_link_libraries(ps_group_dialog PUBLIC ps_shell_gui ps_comm Qt6::Widgets)
ps_target_defaults(ps_group_dialog)
