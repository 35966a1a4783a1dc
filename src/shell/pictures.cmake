# Item pictures (SVG drawings in Qt resources) and the application icon.
set(PS_PICTURES_DIR ${PROJECT_SOURCE_DIR}/resources/pictures)

add_library(ps_pictures STATIC ${CMAKE_CURRENT_SOURCE_DIR}/ItemPicture.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SvgPictureFolder.h ${CMAKE_CURRENT_SOURCE_DIR}/SvgPictureFolder.cpp)
target_include_directories(ps_pictures PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(ps_pictures PUBLIC Qt6::Core Qt6::Gui Qt6::Svg)
set_target_properties(ps_pictures PROPERTIES AUTORCC ON)
target_sources(ps_pictures PRIVATE ${PS_PICTURES_DIR}/pictures.qrc)
ps_target_defaults(ps_pictures)
