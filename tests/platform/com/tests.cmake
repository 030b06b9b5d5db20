velmora_add_test(platform-com-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ApartmentTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BstrTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClassTableTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComObjectTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConnectionPointTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GuidTextTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VariantTest.cpp
)
