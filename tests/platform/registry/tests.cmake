velmora_add_test(platform-registry-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/HiveFileTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RegistryTest.cpp)
