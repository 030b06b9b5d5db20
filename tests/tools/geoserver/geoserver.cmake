# The loopback map service of the tests (and of a local demo).
find_package(PNG REQUIRED)
add_executable(geoserver ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${CMAKE_CURRENT_LIST_DIR}/MapRequest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlaceTable.cpp ${CMAKE_CURRENT_LIST_DIR}/RouteImage.cpp)
target_link_libraries(geoserver PRIVATE PNG::PNG)
