velmora_add_test(platform-text-tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/UtfTest.cpp)
