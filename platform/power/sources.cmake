target_sources(velmora-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DevicePowerState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileBytes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HeldRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostPowerSupply.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageQueueApi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageQueueObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PowerApi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PowerClaimObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PowerNotifications.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QueueFolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QueueWatcher.cpp
)
