# USB layer tests: the CUPS naming, the libusb backend against a fake of its thin wrapper (there
# is no USB bus on the build machines), the emulated bus, the port library, and the port class.
ps_add_test(usb_platform_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/UsbPortNameTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LibusbBusTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EmulatedUsbBusTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UsbPortLibraryTest.cpp
  LIBS ps_backend_emulated ps_backend_linux ps_comm)
target_include_directories(usb_platform_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)

ps_add_test(usb_port_tests
  SOURCES ${PROJECT_SOURCE_DIR}/tests/comm/USBPrinterPortTest.cpp
  LIBS ps_comm ps_backend_emulated ps_backend_linux)
target_include_directories(usb_port_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
