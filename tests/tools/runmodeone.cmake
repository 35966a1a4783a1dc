ps_add_gui_test(run_mode_one_windows_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/RunModeOneWindowsTest.cpp
                LIBS ps_item_dialogs ps_backends)
