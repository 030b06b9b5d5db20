target_sources(velmora-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CallLogObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CallLogStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContactItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContactItems.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContactStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContactsApi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContactsFolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhoneApi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhoneLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhoneStateValues.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PictureStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PimApplication.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VCardParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VCardText.cpp
)
