# GUI tests of the main view, on the emulated USB printer; clicks and signal checks use Qt Test.
find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(mainview_tests
  ${CMAKE_CURRENT_LIST_DIR}/MainViewTest.cpp)
target_link_libraries(mainview_tests PRIVATE ps_mainview ps_gui_test_main GTest::gtest Qt6::Test)
target_include_directories(mainview_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
target_compile_definitions(mainview_tests PRIVATE PS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
ps_target_defaults(mainview_tests)
gtest_discover_tests(mainview_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
