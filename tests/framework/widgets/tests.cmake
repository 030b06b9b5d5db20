# The lists, the scroll indicator, the bars, the sliders, the clocks and the long-press indicator, without GL.
velmora_add_test(framework-lists-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BarsAndSlidersTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClocksTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DigitalClockTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PagedListTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScrollableListTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/framework/ui/WidgetTestScene.cpp
  LIBS velmora-framework-widgets)
target_include_directories(framework-lists-tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/framework/ui)

# The image, the state and shape buttons, the halo, the waiting indicator and the factory's requests, without GL.
velmora_add_test(framework-components-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ComponentsTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/framework/ui/WidgetTestScene.cpp
  LIBS velmora-framework-widgets)
target_include_directories(framework-components-tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/framework/ui)

# The factory's images from files, URLs and templates, and a background load, drawn on a headless GL context.
velmora_add_test(framework-factory-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ComponentFactoryTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/framework/ui/GlTestDisplay.cpp
  ${PROJECT_SOURCE_DIR}/tests/framework/ui/TestImages.cpp
  LIBS velmora-framework-widgets PkgConfig::PNG)
target_include_directories(framework-factory-tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/framework/ui)

# The texts and the text input field list their own tests.
include(${CMAKE_CURRENT_LIST_DIR}/text-tests.cmake)
