add_executable(power-test-helper ${CMAKE_CURRENT_LIST_DIR}/PowerHelper.cpp)
target_link_libraries(power-test-helper PRIVATE velmora-platform)

velmora_add_test(platform-power-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/HostPowerSupplyTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageQueueTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PowerManagementTest.cpp)
add_dependencies(platform-power-tests power-test-helper)
