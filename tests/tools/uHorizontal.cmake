ps_add_gui_test(vertical_dialog_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/uHorizontalTest.cpp
                LIBS ps_tools ps_item_dialogs ps_mainview ps_backends)
