velmora_add_test(framework-host-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FrameLoopTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowHostTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoftKeyBarTest.cpp
  LIBS velmora-framework-host)
