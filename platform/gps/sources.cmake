# The NMEA parser is a library of its own so that its tests and its fuzz target can reach it; the platform
# library takes it in whole and keeps its symbols hidden.
add_library(velmora-gps-nmea STATIC ${CMAKE_CURRENT_LIST_DIR}/NmeaParser.cpp)
set_target_properties(velmora-gps-nmea PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(velmora-gps-nmea
  PUBLIC ${CMAKE_CURRENT_LIST_DIR}/.. ${CMAKE_CURRENT_LIST_DIR}/../include)

pkg_check_modules(LIBGPS REQUIRED IMPORTED_TARGET libgps)
target_sources(velmora-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GpsApi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GpsdClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GpsSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GpsSourceSetting.cpp
)
target_link_libraries(velmora-platform PRIVATE velmora-gps-nmea PkgConfig::LIBGPS)
