velmora_add_test(platform-xml-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DomDocumentTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DomTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostileTextTest.cpp)
