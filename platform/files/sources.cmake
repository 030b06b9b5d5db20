target_sources(velmora-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CStreams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceRoot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileAttributes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileErrors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileHandles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileInformation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileOpening.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileOperations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FindObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NamePattern.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PathMapping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Searches.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShareGuard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShareLocks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextModeStream.cpp
)
