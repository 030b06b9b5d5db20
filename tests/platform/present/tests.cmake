add_executable(present-test-window ${CMAKE_CURRENT_LIST_DIR}/PresentTestWindow.cpp)
target_include_directories(present-test-window PRIVATE ${PROJECT_SOURCE_DIR}/platform)
target_link_libraries(present-test-window PRIVATE velmora-platform)

velmora_add_test(platform-present-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ChildProgram.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyboardMappingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PngImage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PresentationFixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RotateTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenshotTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoftKeysTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/X11Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XvfbServer.cpp
  LIBS PkgConfig::X11 PkgConfig::PNG)
# KeyboardMapping is reached through the platform's own seam, as the device tool reaches it.
target_include_directories(platform-present-tests PRIVATE ${PROJECT_SOURCE_DIR}/platform)
add_dependencies(platform-present-tests present-test-window)
