velmora_add_test(services-phone-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ContactsFilterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContactsCacheTest.cpp
  LIBS velmora-services-phone)
velmora_add_test(services-phone-call-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CallLogTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhoneStateMonitorTest.cpp
  LIBS velmora-services-phone)
