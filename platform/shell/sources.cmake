target_sources(velmora-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/NotificationCenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RegistryWatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Shell.cpp
)
