# GUI tests of the group item dialog, on the emulated USB printer.
find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(group_dialog_tests
  ${CMAKE_CURRENT_LIST_DIR}/GroupItemDialogTest.cpp)
target_link_libraries(group_dialog_tests PRIVATE ps_group_dialog ps_backends ps_gui_test_main GTest::gtest Qt6::Test)
target_include_directories(group_dialog_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
target_compile_definitions(group_dialog_tests PRIVATE PS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
ps_target_defaults(group_dialog_tests)
gtest_discover_tests(group_dialog_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
