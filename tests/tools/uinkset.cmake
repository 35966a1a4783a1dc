# The print alignment dialog on the emulated printer.
add_executable(inkset_dialog_tests ${CMAKE_CURRENT_LIST_DIR}/uInkSetTest.cpp)
target_link_libraries(inkset_dialog_tests PRIVATE ps_tools ps_item_dialogs ps_backends ps_gui_test_main GTest::gtest Qt6::Test)
target_include_directories(inkset_dialog_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/dialogs ${PROJECT_SOURCE_DIR})
target_compile_definitions(inkset_dialog_tests PRIVATE PS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
ps_target_defaults(inkset_dialog_tests)
gtest_discover_tests(inkset_dialog_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
