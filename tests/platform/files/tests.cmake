add_executable(velmora-file-holder ${CMAKE_CURRENT_LIST_DIR}/FileHolder.cpp)
target_link_libraries(velmora-file-holder PRIVATE velmora-platform)

velmora_add_test(platform-files-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CStreamTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileHandleTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileOperationsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PathMappingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SearchTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShareModeTest.cpp)
add_dependencies(platform-files-tests velmora-file-holder)
