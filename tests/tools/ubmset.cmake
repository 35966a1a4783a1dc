ps_add_gui_test(black_mark_dialog_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/uBMsetTest.cpp
                LIBS ps_item_dialogs ps_tools ps_backends)
