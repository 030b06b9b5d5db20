target_sources(velmora-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ChangeSignal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Hive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyHandleTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyPath.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RegistryStrings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SqliteDatabase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SqliteStatement.cpp
)
