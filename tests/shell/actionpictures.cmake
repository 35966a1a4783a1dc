# Action and wizard step pictures: rendering needs a QGuiApplication, so this test has a main of
# its own (the one of the item pictures).
add_executable(action_picture_tests ActionPictureTest.cpp picture_test_main.cpp)
target_link_libraries(action_picture_tests PRIVATE ps_action_pictures GTest::gtest Qt6::Gui)
target_compile_definitions(action_picture_tests PRIVATE PS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
ps_target_defaults(action_picture_tests)
gtest_discover_tests(action_picture_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)

# The drawings are made by a script; this fails when they no longer match what it makes.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  add_test(NAME action_pictures_match_their_script
           COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/resources/tools/make_action_pictures.py --check)
endif()
