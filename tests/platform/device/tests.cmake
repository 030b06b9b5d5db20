velmora_add_test(platform-device-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/InitCommandTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RegCommandTest.cpp)
