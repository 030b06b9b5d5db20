velmora_add_test(app-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/StartupTest.cpp
  LIBS velmora-panel-test-support velmora-framework-host)
add_dependencies(app-tests velmora-panel velmora-plugin panel-host)
