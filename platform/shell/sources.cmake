target_sources(velmora-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Drm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DriveNotifications.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ErrorText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarRegistry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotificationCenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RegistryWatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResourceLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Shell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderPaths.cpp
)
