include(${CMAKE_CURRENT_LIST_DIR}/../../media/test-media.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/gst-registry.cmake)

add_executable(platform-media-tests ${CMAKE_CURRENT_LIST_DIR}/MediaBackEndTest.cpp)
target_link_libraries(platform-media-tests PRIVATE velmora-test-support GTest::gtest GTest::gtest_main)
target_compile_definitions(platform-media-tests PRIVATE
  VELMORA_TEST_MEDIA_DIR="${VELMORA_TEST_MEDIA_DIR}" VELMORA_GST_REGISTRY="${VELMORA_GST_REGISTRY}")
add_dependencies(platform-media-tests velmora-device)
gtest_discover_tests(platform-media-tests DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED "test-media;gst-registry")
