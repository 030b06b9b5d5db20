velmora_add_test(platform-text-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CaseTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClassicFormatTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CodePageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UtfTest.cpp)
