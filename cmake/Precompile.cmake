# Precompiled headers: Qt's and GoogleTest's headers are most of what every source file parses
# (QString alone is 100,000 lines), so they are precompiled once per kind of target and every
# target of that kind reuses them. Four kinds share their compile flags: libraries and programs
# on QtCore, the same with Qt Widgets, and the test programs (test code builds with its own
# optimisation level) without and with Qt Widgets. Which kind a target is follows from what it
# links, directly or through our libraries, so the folders' CMakeLists say nothing about it:
# ps_precompile_all() looks at every target once the whole tree is configured.
#
# Precompiling costs as much as compiling five or six files, so there is one copy per kind
# rather than one per target. GCC takes a precompiled header only where the options that shape
# code and every macro the headers tested are as they were; otherwise -Winvalid-pch (an error
# with our warnings) names the difference. So Qt Test's headers stay out: they test macros that
# differ between test folders.

set(PS_PCH_CORE <QByteArray> <QString> <QStringList> <QList> <QHash> <QFile> <QFileInfo> <QDir>
                <QDateTime> <QObject> <algorithm> <cstdint> <functional> <memory> <optional> <vector>)
set(PS_PCH_WIDGETS <QWidget> <QDialog> <QPushButton> <QLabel> <QLineEdit> <QGroupBox> <QApplication> <QTimer>)
set(PS_PCH_GTEST <gtest/gtest.h>)

# ps_unaliased(name out): the target an alias stands for, else the name itself.
function(ps_unaliased name out)
  if(TARGET ${name})
    get_target_property(aliased ${name} ALIASED_TARGET)
    if(aliased)
      set(name ${aliased})
    endif()
  endif()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# ps_linked_closure(target out): every target that target links, directly or through others,
# and the names of libraries that are no target here (Qt6::Test is imported in tests/ only).
function(ps_linked_closure target out)
  set(seen)
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo current)
    ps_unaliased(${current} current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(NOT TARGET ${current})
      continue()
    endif()
    set(libs)
    get_target_property(type ${current} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND libs ${direct})
      endif()
    endif()
    get_target_property(iface ${current} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND libs ${iface})
    endif()
    foreach(lib IN LISTS libs)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
      list(APPEND todo ${lib})
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# ps_in_closure(closure lib out): whether lib is among the targets of a ps_linked_closure.
function(ps_in_closure closure lib out)
  ps_unaliased(${lib} name)
  if(name IN_LIST closure)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# ps_add_pch_holder(name defaults LIBS ... HEADERS ...): a target that holds one kind's
# precompiled headers: an empty source, the kind's flags (defaults names ps_target_defaults or
# ps_test_defaults) and libraries.
function(ps_add_pch_holder name defaults)
  cmake_parse_arguments(H "" "" "LIBS;HEADERS" ${ARGN})
  set(source ${CMAKE_BINARY_DIR}/pch/empty.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Only the precompiled headers of this target are used.\n")
  add_library(${name} STATIC ${source})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)  # nothing to moc
  target_link_libraries(${name} PRIVATE ${H_LIBS})
  cmake_language(CALL ${defaults} ${name})
  target_precompile_headers(${name} PRIVATE ${H_HEADERS})
endfunction()

function(ps_add_pch_holders)
  ps_add_pch_holder(ps_pch_core ps_target_defaults LIBS Qt6::Core HEADERS ${PS_PCH_CORE})
  ps_add_pch_holder(ps_pch_widgets ps_target_defaults LIBS Qt6::Widgets HEADERS ${PS_PCH_CORE} ${PS_PCH_WIDGETS})
  if(TARGET GTest::gtest)
    ps_add_pch_holder(ps_pch_test ps_test_defaults LIBS Qt6::Core GTest::gtest HEADERS ${PS_PCH_CORE} ${PS_PCH_GTEST})
    ps_add_pch_holder(ps_pch_gui_test ps_test_defaults LIBS Qt6::Widgets GTest::gtest
                      HEADERS ${PS_PCH_CORE} ${PS_PCH_WIDGETS} ${PS_PCH_GTEST})
  endif()
endfunction()

# ps_precompile(target): the target reuses the precompiled headers of its kind.
function(ps_precompile target)
  if(target MATCHES "^ps_pch_")
    return()
  endif()
  # Only our own targets share our flags (ps_target_defaults).
  get_target_property(ours ${target} PS_DEFAULTS)
  if(NOT ours)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY)$")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.(cpp|cc)$")
  if(NOT sources)
    return()
  endif()
  ps_linked_closure(${target} closure)
  ps_in_closure("${closure}" Qt6::Core core)
  if(NOT core)
    return()
  endif()
  ps_in_closure("${closure}" Qt6::Widgets widgets)
  ps_in_closure("${closure}" GTest::gtest gtest)
  # Test code (ps_test_defaults) has its own optimisation level, so holders of its own, which
  # hold GoogleTest too; anything else that links GoogleTest keeps to the headers it includes.
  get_target_property(test_code ${target} PS_TEST_CODE)
  if(test_code AND gtest)
    set(holder ps_pch_test)
    if(widgets)
      set(holder ps_pch_gui_test)
    endif()
  elseif(NOT test_code AND NOT gtest)
    set(holder ps_pch_core)
    if(widgets)
      set(holder ps_pch_widgets)
    endif()
  else()
    return()
  endif()
  if(TARGET ${holder})
    target_precompile_headers(${target} REUSE_FROM ${holder})
  endif()
endfunction()

# ps_precompile_all(dir): ps_precompile for every target made under dir.
function(ps_precompile_all dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    ps_precompile(${target})
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    ps_precompile_all(${subdir})
  endforeach()
endfunction()
