# GUI tests of the small shared dialogs and the Ui service of the windows. The shared GUI test
# main runs Qt Widgets on the offscreen platform.
add_library(ps_gui_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/gui_test_main.cpp)
target_link_libraries(ps_gui_test_main PUBLIC GTest::gtest GTest::gmock Qt6::Widgets)
ps_target_defaults(ps_gui_test_main)

add_executable(shell_dialog_tests
  ${CMAKE_CURRENT_LIST_DIR}/WaitingDialogTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WarningDialogTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AboutDialogTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QtUiTest.cpp)
target_link_libraries(shell_dialog_tests PRIVATE GTest::gtest ps_gui_test_main ps_shell_gui)
target_compile_definitions(shell_dialog_tests PRIVATE PS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
ps_target_defaults(shell_dialog_tests)
gtest_discover_tests(shell_dialog_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
