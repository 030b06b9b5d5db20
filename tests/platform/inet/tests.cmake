velmora_add_test(platform-inet-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ConnectionManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InternetTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IpAddressTableTest.cpp)
