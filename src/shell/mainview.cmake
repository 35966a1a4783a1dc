# The main view: the grid of item buttons, the page switch and the stand-alone port choice.
add_library(ps_mainview STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uMain2.h ${CMAKE_CURRENT_LIST_DIR}/uMain2.cpp)
target_link_libraries(ps_mainview PUBLIC ps_shell_gui ps_pictures ps_backends Qt6::Widgets)
ps_target_defaults(ps_mainview)
