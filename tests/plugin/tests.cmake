# Stand-ins the plug-in's tests install or run: a main program that will not close, and a host whose own process
# holds such a window.
add_executable(fake-main-program ${CMAKE_CURRENT_LIST_DIR}/FakeMainProgram.cpp)
target_link_libraries(fake-main-program PRIVATE velmora-platform)
add_executable(plugin-stuck-host ${CMAKE_CURRENT_LIST_DIR}/StuckHost.cpp)
target_link_libraries(plugin-stuck-host PRIVATE velmora-framework-host)

velmora_add_test(plugin-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PluginEntriesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PluginProcessTest.cpp
  LIBS velmora-panel-test-support velmora-framework-host)
add_dependencies(plugin-tests fake-main-program plugin-stuck-host velmora-plugin panel-host)
