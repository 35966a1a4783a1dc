# Fails when a source file outside src/backends/ (and the emulator's own transports, and
# base/OutputDescriptor.cpp, which opens every output path that is no regular file) includes a
# CUPS, libusb or POSIX header, when menu/, protocol/, comm/, base/ or platform/ include a Qt
# Widgets header (every system service goes through a platform interface, and only the forms
# use widgets), when a folder includes one of our folders that is not below it in this order
# (folders of one step may not include each other):
#   base, platform, menu, protocol, comm and the emulator, backends and session, widgets,
#   dialogs tools and checker, app, cli and cupsfilter,
# or when a file under src/ other than the emulated backend (backends/emulated/) and its wiring
# (backends/Backends.cpp) includes the emulator: the program talks to the emulated printer
# through those alone (the USB/IP client shares the wire format of protocol/, not the emulator).
set(folder_steps base=0 platform=1 menu=2 protocol=3 comm=4 emulator=4 backends=5 session=5 widgets=6
                 dialogs=7 tools=7 checker=7 app=8 cli=8 cupsfilter=8)
set(emulator_users "^src/backends/(emulated/|Backends\\.cpp$)")
foreach(entry IN LISTS folder_steps)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 folder)
  list(GET pair 1 step)
  set(step_of_${folder} ${step})
endforeach()
file(GLOB_RECURSE sources "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp" "${SOURCE_DIR}/emulator/*.h"
     "${SOURCE_DIR}/emulator/*.cpp")
set(system_header "#include[ \t]*<(cups/|libusb|unistd\\.h|sys/|fcntl\\.h|termios\\.h|poll\\.h|pthread\\.h|signal\\.h|dlfcn\\.h|pty\\.h|netinet/|arpa/|netdb\\.h)")
set(widgets_header "#include[ \t]*<(QtWidgets|QWidget|QDialog|QApplication|QMessageBox|QPushButton|QLabel)")
set(faults "")
foreach(source IN LISTS sources)
  file(RELATIVE_PATH relative "${SOURCE_DIR}" "${source}")
  if(relative MATCHES "^src/([a-z]+)/")
    set(own "${CMAKE_MATCH_1}")
  else()
    set(own emulator)
  endif()
  if(NOT DEFINED step_of_${own})
    string(APPEND faults "${relative}: its folder has no place in the order\n")
    continue()
  endif()
  file(STRINGS "${source}" lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#include[ \t]*\"([a-z]+)/")
      set(included "${CMAKE_MATCH_1}")
      if(NOT DEFINED step_of_${included})
        string(APPEND faults "${relative}: ${line} (a folder that has no place in the order)\n")
      elseif(NOT included STREQUAL own AND NOT step_of_${included} LESS step_of_${own})
        string(APPEND faults "${relative}: ${line} (${included}/ is not below ${own}/)\n")
      elseif(included STREQUAL "emulator" AND relative MATCHES "^src/" AND NOT relative MATCHES "${emulator_users}")
        string(APPEND faults "${relative}: ${line} (only the emulated backend and its wiring include the emulator)\n")
      endif()
    endif()
    if(NOT relative MATCHES "^(src/backends|emulator)/" AND NOT relative STREQUAL "src/base/OutputDescriptor.cpp"
       AND line MATCHES "${system_header}")
      string(APPEND faults "${relative}: ${line}\n")
    endif()
    if(relative MATCHES "^src/(base|menu|protocol|comm|platform)/" AND line MATCHES "${widgets_header}")
      string(APPEND faults "${relative}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Includes outside their layer:\n${faults}")
endif()
