# GUI tests of the card group dialog on the emulated USB printer.
find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(card_dialog_tests
  ${CMAKE_CURRENT_LIST_DIR}/CardGroupDialogTest.cpp)
target_link_libraries(card_dialog_tests PRIVATE ps_card_dialog ps_backends ps_gui_test_main GTest::gtest Qt6::Test)
target_include_directories(card_dialog_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
target_compile_definitions(card_dialog_tests PRIVATE PS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
ps_target_defaults(card_dialog_tests)
gtest_discover_tests(card_dialog_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
