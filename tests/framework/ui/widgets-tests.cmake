# Effects, input, focus, the image button, pages and the page manager.
velmora_add_test(framework-widgets-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ButtonTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EffectManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlTestDisplay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TestImages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureLoadTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WidgetTestScene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WidgetsDemoTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/platform/present/ChildProgram.cpp
  ${PROJECT_SOURCE_DIR}/tests/platform/present/PngImage.cpp
  LIBS velmora-framework-ui velmora-framework-host PkgConfig::PNG)

# The demo: pages that slide and fade, switched by image buttons, on the main window class; its gallery page shows
# one of every component (velmora-widgets-demo --gallery starts there).
add_executable(velmora-widgets-demo
  ${CMAKE_CURRENT_LIST_DIR}/demo/DemoApplication.cpp
  ${CMAKE_CURRENT_LIST_DIR}/demo/DemoImages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/demo/DemoPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/demo/GalleryBoard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/demo/GalleryListsBoard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/demo/WidgetsDemo.cpp)
target_link_libraries(velmora-widgets-demo PRIVATE velmora-framework-host velmora-framework-widgets)
add_dependencies(framework-widgets-tests velmora-widgets-demo)
