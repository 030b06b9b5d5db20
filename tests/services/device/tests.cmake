velmora_add_test(services-device-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KivoSettingsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderPathsTest.cpp
  LIBS velmora-services-device)
