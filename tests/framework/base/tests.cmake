velmora_add_test(framework-base-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AsyncCallQueueTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BackgroundJobTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LanguageTableTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RegistryAccessTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RuntimeBaseTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZanThreadTest.cpp
  LIBS velmora-framework-base)

velmora_add_test(framework-xml-tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZXMLNodeTest.cpp LIBS velmora-framework-base)

# The allocation operators of the main program, replacing the C++ library's in this binary only.
velmora_add_test(framework-base-heap-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PrivateHeapTest.cpp
  LIBS velmora-allocation velmora-framework-base)

# The HTTP client against a loopback server.
velmora_add_test(framework-http-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/HTTPConnectionTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HTTPTextTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkStatusTest.cpp
  LIBS velmora-framework-base)
