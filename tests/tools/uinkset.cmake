# The print alignment dialog on the emulated printer.
ps_add_gui_test(inkset_dialog_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/uInkSetTest.cpp
                LIBS ps_tools ps_item_dialogs ps_backends)
