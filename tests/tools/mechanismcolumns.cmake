ps_add_gui_test(mechanism_column_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/MechanismColumnsTest.cpp
                LIBS ps_tools ps_backends)
