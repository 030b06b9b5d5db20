velmora_add_test(platform-shell-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CrossProcessTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DriveNotificationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotificationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StateReadTest.cpp)
