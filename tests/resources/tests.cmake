# Checks of the built skin and texts, read through the program's own decoder and language table.
velmora_add_test(resources-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BuiltResourcesDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LanguagesFileTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkinImagesTest.cpp
  LIBS velmora-framework-base)
add_dependencies(resources-tests velmora-resources)

# The stretch-template file through the program's loader, on a headless GL context.
velmora_add_test(resources-templates-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/StretchTemplatesFileTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/framework/ui/GlTestDisplay.cpp
  LIBS velmora-framework-ui)
target_include_directories(resources-templates-tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/framework/ui)
add_dependencies(resources-templates-tests velmora-resources)
