# Action and wizard step pictures of the ink maintenance items (SVG drawings in Qt resources).
add_library(ps_action_pictures STATIC ${CMAKE_CURRENT_SOURCE_DIR}/ActionPicture.cpp)
target_include_directories(ps_action_pictures PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(ps_action_pictures PUBLIC ps_pictures Qt6::Core Qt6::Gui Qt6::Svg)
set_target_properties(ps_action_pictures PROPERTIES AUTORCC ON)
target_sources(ps_action_pictures PRIVATE ${PROJECT_SOURCE_DIR}/resources/pictures/actions.qrc)
ps_target_defaults(ps_action_pictures)
