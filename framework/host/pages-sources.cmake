# The page manager and the page base.
target_sources(velmora-framework-host PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageManager.cpp)
