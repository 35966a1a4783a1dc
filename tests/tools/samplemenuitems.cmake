ps_add_gui_test(sample_menu_items_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/SampleMenuItemsTest.cpp
                LIBS ps_mainview ps_item_dialogs ps_tools ps_backends)
