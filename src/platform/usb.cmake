# The USB layer: the naming shared by both backends, the libusb backend (behind our own thin
# LibusbApi so it can be tested without a USB bus), and the port library over any UsbBus.
add_library(ps_usb STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/UsbPortName.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UsbPortLibrary.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/linux/LibusbApi.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/linux/LibusbPrinterSession.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/linux/LibusbBus.cpp
)
target_link_libraries(ps_usb PUBLIC ps_platform PRIVATE PkgConfig::LIBUSB)
ps_target_defaults(ps_usb)

# USB devices served by in-process emulated printers.
add_library(ps_emulated_usb STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/emulated/EmulatedUsbBus.cpp
)
target_link_libraries(ps_emulated_usb PUBLIC ps_usb ps_emulator)
ps_target_defaults(ps_emulated_usb)
