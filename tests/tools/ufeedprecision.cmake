# The feed precision dialog and its command stream on the emulated printer.
ps_add_gui_test(feed_precision_dialog_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/uFeedPrecisionTest.cpp
                LIBS ps_item_dialogs ps_tools ps_backends)
