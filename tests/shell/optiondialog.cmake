# GUI tests of the option dialog (values, hand-over, run mode 1) and of its ink maintenance
# actions and wizards, on the emulated printer.
find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(option_dialog_tests
  ${CMAKE_CURRENT_LIST_DIR}/OptionDialogTest.cpp)
target_link_libraries(option_dialog_tests PRIVATE ps_option_dialog ps_backends ps_gui_test_main GTest::gtest Qt6::Test)
target_include_directories(option_dialog_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
target_compile_definitions(option_dialog_tests PRIVATE PS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
ps_target_defaults(option_dialog_tests)
gtest_discover_tests(option_dialog_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

add_executable(maintenance_wizard_tests
  ${CMAKE_CURRENT_LIST_DIR}/MaintenanceWizardTest.cpp)
target_link_libraries(maintenance_wizard_tests PRIVATE ps_option_dialog ps_backends ps_gui_test_main GTest::gtest Qt6::Test)
target_include_directories(maintenance_wizard_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
target_compile_definitions(maintenance_wizard_tests PRIVATE PS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
ps_target_defaults(maintenance_wizard_tests)
gtest_discover_tests(maintenance_wizard_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
