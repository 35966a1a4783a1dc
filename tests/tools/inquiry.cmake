ps_add_gui_test(inquiry_dialog_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/InquiryTest.cpp
                LIBS ps_item_dialogs ps_tools ps_backends)
