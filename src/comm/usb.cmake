# USB port access: the port class and its free functions over the port library interface.
target_sources(ps_comm PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/USBPrinterPort.cpp)
