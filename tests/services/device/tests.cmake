velmora_add_test(services-device-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KivoSettingsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderPathsTest.cpp
  LIBS velmora-services-device)
velmora_add_test(services-device-monitor-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BatteryPowerManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BluetoothMonitorTest.cpp
  LIBS velmora-services-device)
