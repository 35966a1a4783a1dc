# The spoolers (CUPS, and the built-in one declared in an INI file), the per-printer "TimeData"
# store, and the device transport for sockets, serial ttys, parallel ports and files.
# ps_spooler links ps_menu for its INI reader; ps_menu does not link this library.
add_library(ps_spooler STATIC
  ${CMAKE_CURRENT_LIST_DIR}/linux/SpoolerFolders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/TimeDataStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/WholeFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/CupsPortName.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/CupsConnection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/CupsSpooler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/LinuxDeviceTransportPort.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/LinuxDeviceTransportFd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/LinuxDeviceTransportOpen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/LinuxDeviceTransport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/LinuxDeviceTransportPortFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/emulated/IniSpooler.cpp
)
target_link_libraries(ps_spooler PUBLIC ps_platform ps_menu Qt6::Core Cups::Cups)
ps_target_defaults(ps_spooler)
