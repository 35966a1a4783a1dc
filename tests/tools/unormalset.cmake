# The direct command dialog on the emulated printer.
ps_add_gui_test(normal_set_dialog_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/UNormalSetTest.cpp
                LIBS ps_item_dialogs ps_tools ps_backends)
