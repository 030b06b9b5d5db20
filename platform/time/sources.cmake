target_sources(velmora-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Calendar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceClock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LocalTime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Now.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TickCount.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TimeFormat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserLocale.cpp
)
