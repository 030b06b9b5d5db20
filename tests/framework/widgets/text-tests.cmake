# The markup text component and the text input field, drawn on a headless GL context.
velmora_add_test(framework-text-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TextComponentTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextInputTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/framework/ui/GlTestDisplay.cpp
  LIBS velmora-framework-widgets)
target_include_directories(framework-text-tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/framework/ui)
