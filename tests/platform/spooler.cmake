# The spoolers, the TimeData store and the device transport. The CUPS tests start a private
# cupsd on loopback (and skip when cupsd is missing or the tests do not run as root).
add_library(ps_test_spooler_support STATIC
  ${PROJECT_SOURCE_DIR}/tests/support/CupsServer.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/LoopbackListener.cpp
)
target_include_directories(ps_test_spooler_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(ps_test_spooler_support PUBLIC Qt6::Core)
ps_target_defaults(ps_test_spooler_support)

ps_add_test(ps_cups_spooler_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/CupsSpoolerTest.cpp
            LIBS ps_backend_linux ps_backend_emulated ps_test_spooler_support)
ps_add_test(ps_ini_spooler_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/IniSpoolerTest.cpp
            LIBS ps_backend_linux ps_backend_emulated ps_test_spooler_support)
ps_add_test(ps_device_transport_test
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/LinuxDeviceTransportTest.cpp ${CMAKE_CURRENT_LIST_DIR}/TransportPortFileTest.cpp
            LIBS ps_backend_linux ps_backend_emulated ps_test_spooler_support util)
ps_add_test(ps_spooler_time_data_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/SpoolerTimeDataTest.cpp
            LIBS ps_backend_linux ps_backend_emulated ps_test_spooler_support)
ps_add_test(ps_stand_in_driver_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/StandInDriverTest.cpp
            LIBS ps_backend_linux ps_platform ps_test_spooler_support)
