# Parts of the ink maintenance: the head serial number dialog and the nozzle-check print files.

add_library(ps_head_sn STATIC ${CMAKE_CURRENT_LIST_DIR}/uHeadSN.h ${CMAKE_CURRENT_LIST_DIR}/uHeadSN.cpp)
target_include_directories(ps_head_sn PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(ps_head_sn PUBLIC ps_comm ps_menu ps_platform Qt6::Widgets)
ps_target_defaults(ps_head_sn)

# The print files are made at build time by a small generator and embedded as Qt resources
# (compressed by rcc; they are megabytes of highly repetitive raster).
add_executable(ps_holecheck_gen ${PROJECT_SOURCE_DIR}/resources/tools/holecheck_gen.cpp)
set_target_properties(ps_holecheck_gen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
ps_target_defaults(ps_holecheck_gen)

set(PS_HOLECHECK_DIR ${CMAKE_CURRENT_BINARY_DIR}/holecheck)
set(PS_HOLECHECK_FILES)
foreach(name HoleCheckA100 HoleCheckA100_2 HoleCheckQV HoleCheckA600 HoleCheckA700 HoleCheckA200)
  list(APPEND PS_HOLECHECK_FILES ${PS_HOLECHECK_DIR}/${name}.prn)
endforeach()
add_custom_command(
  OUTPUT ${PS_HOLECHECK_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PS_HOLECHECK_DIR}
  COMMAND ps_holecheck_gen ${PS_HOLECHECK_DIR}
  DEPENDS ps_holecheck_gen
  COMMENT "Writing the nozzle-check print files")
set_source_files_properties(${PS_HOLECHECK_FILES} PROPERTIES GENERATED TRUE)

add_library(ps_holecheck_files STATIC ${CMAKE_CURRENT_LIST_DIR}/HoleCheckFiles.h ${CMAKE_CURRENT_LIST_DIR}/HoleCheckFiles.cpp)
target_include_directories(ps_holecheck_files PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(ps_holecheck_files PUBLIC Qt6::Core)
qt_add_resources(ps_holecheck_files ps_holecheck_data PREFIX "/holecheck" BASE ${PS_HOLECHECK_DIR}
                 FILES ${PS_HOLECHECK_FILES})
ps_target_defaults(ps_holecheck_files)
