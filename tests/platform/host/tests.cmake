# Drives a real panel-host process; the plug-in and start-up tests use it too.
add_library(velmora-panel-test-support STATIC ${CMAKE_CURRENT_LIST_DIR}/PanelHostProcess.cpp)
target_include_directories(velmora-panel-test-support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(velmora-panel-test-support PUBLIC velmora-test-support)

velmora_add_test(platform-host-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PanelHostTest.cpp
  LIBS velmora-panel-test-support velmora-framework-host)
add_dependencies(platform-host-tests panel-host velmora-plugin velmora-panel)
