ps_add_gui_test(printer_clock_dialog_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/UTimeTest.cpp
                LIBS ps_item_dialogs ps_tools ps_backends)
