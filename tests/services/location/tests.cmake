velmora_add_test(services-location-tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/GPSTest.cpp
  LIBS velmora-services-location)
target_compile_definitions(services-location-tests PRIVATE
  VELMORA_GPS_FIXTURES="${PROJECT_SOURCE_DIR}/tests/platform/gps/fixtures")
