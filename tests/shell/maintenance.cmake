# The head serial number dialog (GUI, offscreen) and the nozzle-check print files, which are
# checked against the emulated printer's stream parser.
find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(headsn_tests ${CMAKE_CURRENT_LIST_DIR}/HeadSNFormTest.cpp)
target_link_libraries(headsn_tests PRIVATE ps_head_sn ps_gui_test_main GTest::gtest Qt6::Test)
target_include_directories(headsn_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
ps_target_defaults(headsn_tests)
gtest_discover_tests(headsn_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)

ps_add_test(holecheck_files_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/HoleCheckFilesTest.cpp
            LIBS ps_holecheck_files ps_emulator)
target_include_directories(holecheck_files_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
