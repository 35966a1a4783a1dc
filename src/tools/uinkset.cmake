# The print alignment dialog.
list(APPEND PS_TOOLS_SOURCES ${CMAKE_CURRENT_LIST_DIR}/uInkSet.h ${CMAKE_CURRENT_LIST_DIR}/uInkSet.cpp)
