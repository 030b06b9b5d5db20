velmora_add_test(services-location-tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/GPSTest.cpp
  LIBS velmora-services-location)
target_compile_definitions(services-location-tests PRIVATE
  VELMORA_GPS_FIXTURES="${PROJECT_SOURCE_DIR}/tests/platform/gps/fixtures")
velmora_add_test(services-location-nightmode-tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/NightModeTest.cpp
  LIBS velmora-services-location)
velmora_add_test(services-location-web-tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/WebJobsTest.cpp
  LIBS velmora-services-location)
add_dependencies(services-location-web-tests geoserver)
velmora_add_test(services-location-drivelog-tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/DriveLogStoreTest.cpp
  LIBS velmora-services-location)
velmora_add_test(services-location-logger-tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/GPSLoggerTest.cpp
  LIBS velmora-services-location)
velmora_add_test(services-location-recording-tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/DriveRecordingTest.cpp
  LIBS velmora-services-location)
target_compile_definitions(services-location-recording-tests PRIVATE VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(services-location-recording-tests geoserver)
