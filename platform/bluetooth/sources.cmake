# BlueZ's SDP library answers service lookups where the host has an adapter.
pkg_check_modules(BLUEZ REQUIRED IMPORTED_TARGET bluez)
target_link_libraries(velmora-platform PRIVATE PkgConfig::BLUEZ)
target_sources(velmora-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BluetoothApi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BluetoothNotifications.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReachableDevices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SdpLookup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceLookup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WinsockApi.cpp
)
