velmora_add_test(framework-base-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AsyncCallQueueTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BackgroundJobTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LanguageTableTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RegistryAccessTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RuntimeBaseTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZanThreadTest.cpp
  LIBS velmora-framework-base)

# The allocation operators of the main program, replacing the C++ library's in this binary only.
velmora_add_test(framework-base-heap-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PrivateHeapTest.cpp
  LIBS velmora-allocation velmora-framework-base)
