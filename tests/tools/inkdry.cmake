ps_add_gui_test(inkdry_dialog_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/InkDryTest.cpp
                LIBS ps_tools ps_backends)
