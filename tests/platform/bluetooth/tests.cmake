velmora_add_test(platform-bluetooth-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BluetoothPlatformTest.cpp
)
