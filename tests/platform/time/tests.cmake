velmora_add_test(platform-time-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CalendarTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceClockTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LocalTimeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LocaleInfoTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TimeFormatTest.cpp)
