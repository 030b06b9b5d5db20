target_sources(velmora-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HandleTable.cpp
)
