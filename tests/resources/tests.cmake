# Checks of the built skin and texts, read through the program's own decoder and language table.
velmora_add_test(resources-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BuiltResourcesDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LanguagesFileTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkinImagesTest.cpp
  LIBS velmora-framework-base)
add_dependencies(resources-tests velmora-resources)
