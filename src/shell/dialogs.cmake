# The small shared dialogs (please-wait window, technicians' notice, about box) and the Ui
# service of the windows.
add_library(ps_shell_gui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uWaiting.h ${CMAKE_CURRENT_LIST_DIR}/uWaiting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uWarning.h ${CMAKE_CURRENT_LIST_DIR}/uWarning.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uAbout.h ${CMAKE_CURRENT_LIST_DIR}/uAbout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QtUi.h ${CMAKE_CURRENT_LIST_DIR}/QtUi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ToolDialog.h ${CMAKE_CURRENT_LIST_DIR}/ToolDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ElidedLabel.h ${CMAKE_CURRENT_LIST_DIR}/ElidedLabel.cpp)
target_link_libraries(ps_shell_gui PUBLIC ps_shell_core Qt6::Widgets)
ps_target_defaults(ps_shell_gui)
