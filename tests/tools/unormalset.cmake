# The direct command dialog on the emulated printer.
add_executable(normal_set_dialog_tests ${CMAKE_CURRENT_LIST_DIR}/UNormalSetTest.cpp)
target_link_libraries(normal_set_dialog_tests PRIVATE ps_item_dialogs ps_tools ps_backends ps_gui_test_main GTest::gtest Qt6::Test)
target_include_directories(normal_set_dialog_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
target_compile_definitions(normal_set_dialog_tests PRIVATE PS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
ps_target_defaults(normal_set_dialog_tests)
gtest_discover_tests(normal_set_dialog_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
