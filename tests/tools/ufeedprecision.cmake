# The feed precision dialog and its command stream on the emulated printer.
add_executable(feed_precision_dialog_tests ${CMAKE_CURRENT_LIST_DIR}/uFeedPrecisionTest.cpp)
target_link_libraries(feed_precision_dialog_tests PRIVATE ps_item_dialogs ps_tools ps_backends ps_gui_test_main GTest::gtest Qt6::Test)
target_include_directories(feed_precision_dialog_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
target_compile_definitions(feed_precision_dialog_tests PRIVATE PS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
ps_target_defaults(feed_precision_dialog_tests)
gtest_discover_tests(feed_precision_dialog_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
