target_sources(velmora-framework-base PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/InstallFolder.cpp
)
