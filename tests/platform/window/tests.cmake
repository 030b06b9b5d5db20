add_executable(window-test-helper ${CMAKE_CURRENT_LIST_DIR}/WindowHelper.cpp)
target_link_libraries(window-test-helper PRIVATE velmora-platform)

velmora_add_test(platform-window-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ClassTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CrossProcessTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CrossThreadTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FocusTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HelperProcess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputRouterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageQueueTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PaintTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowLifecycleTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowTestSupport.cpp)
# The tests reach the window system's own seam (WindowSystem, InputRouter) as the presentation will.
target_include_directories(platform-window-tests PRIVATE ${PROJECT_SOURCE_DIR}/platform)
add_dependencies(platform-window-tests window-test-helper)
