add_executable(kernel-test-helper ${CMAKE_CURRENT_LIST_DIR}/KernelHelper.cpp)
target_link_libraries(kernel-test-helper PRIVATE velmora-platform)

# A library as the device loads them: exports by name, an ordinal table and DllMain.
add_library(kernel-test-module MODULE ${CMAKE_CURRENT_LIST_DIR}/KernelTestModule.cpp)
target_link_libraries(kernel-test-module PRIVATE velmora-platform)
set_target_properties(kernel-test-module PROPERTIES PREFIX "" OUTPUT_NAME KernelTestModule CXX_VISIBILITY_PRESET hidden)

velmora_add_test(platform-kernel-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/HeapTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuleTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NamedMutexTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcessTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SynchronizationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThreadTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WaitTest.cpp)
add_dependencies(platform-kernel-tests kernel-test-helper kernel-test-module)
