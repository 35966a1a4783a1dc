# Item pictures: rendering needs a QGuiApplication, so this test has a main of its own.
add_executable(picture_tests ItemPictureTest.cpp picture_test_main.cpp)
target_link_libraries(picture_tests PRIVATE ps_pictures GTest::gtest Qt6::Gui)
target_compile_definitions(picture_tests PRIVATE PS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
ps_target_defaults(picture_tests)
gtest_discover_tests(picture_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
