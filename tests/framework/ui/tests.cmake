# The scene graph and the display: without GL, and on a real headless Mesa context.
velmora_add_test(framework-ui-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DisplayTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlTestDisplay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NodeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StretchTemplateTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TestImages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureSizingTest.cpp
  LIBS velmora-framework-ui PkgConfig::PNG)

# The display inside a main program, reached through the device tool.
add_executable(scene-test-program ${CMAKE_CURRENT_LIST_DIR}/SceneTestProgram.cpp)
target_link_libraries(scene-test-program PRIVATE velmora-framework-host)
velmora_add_test(framework-scene-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SceneProgramTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XScreenPixel.cpp
  ${PROJECT_SOURCE_DIR}/tests/platform/present/ChildProgram.cpp
  ${PROJECT_SOURCE_DIR}/tests/platform/present/PngImage.cpp
  ${PROJECT_SOURCE_DIR}/tests/platform/present/XvfbServer.cpp
  LIBS PkgConfig::PNG PkgConfig::X11)
target_include_directories(framework-scene-tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/present)
add_dependencies(framework-scene-tests scene-test-program)
include(${CMAKE_CURRENT_LIST_DIR}/widgets-tests.cmake)
