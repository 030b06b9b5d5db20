velmora_add_test(platform-gps-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/NmeaParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GpsDriverTest.cpp
  LIBS velmora-gps-nmea)
target_compile_definitions(platform-gps-tests PRIVATE VELMORA_GPS_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")
