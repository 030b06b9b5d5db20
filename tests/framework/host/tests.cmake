velmora_add_test(framework-host-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FrameLoopTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowHostTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PowerStateWatcherTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoftKeyBarTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZanPowerControlTest.cpp
  LIBS velmora-framework-host)
# The menu bar's tests route keys through the window system's internal seam.
target_include_directories(framework-host-tests PRIVATE ${PROJECT_SOURCE_DIR}/platform)
