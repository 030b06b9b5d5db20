velmora_add_test(platform-pim-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ContactObjectModelTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhoneCallsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VCardImportTest.cpp
)
