ps_add_gui_test(lock_dialog_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ULockTest.cpp
                LIBS ps_tools ps_item_dialogs ps_mainview ps_backends)
