# The wiring of the windows: which dialog an item of the main view (or run mode 1) opens.
add_library(ps_item_dialogs STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ItemDialogs.h ${CMAKE_CURRENT_LIST_DIR}/ItemDialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RunModeOneWindows.h ${CMAKE_CURRENT_LIST_DIR}/RunModeOneWindows.cpp)
target_link_libraries(ps_item_dialogs PUBLIC ps_dialogs ps_tools Qt6::Widgets)
ps_target_defaults(ps_item_dialogs)
