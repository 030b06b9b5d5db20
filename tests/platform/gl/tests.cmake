velmora_add_test(platform-gl-tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/DisplaySettingsTest.cpp)
