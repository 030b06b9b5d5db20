include(${CMAKE_CURRENT_LIST_DIR}/../../media/test-media.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../platform/media/gst-registry.cmake)

velmora_add_test(music-playback-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ZanEventWindowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SourceFilterTableTest.cpp
  LIBS velmora-music-playback)

# Real playback of the generated files: these need the media and the primed plugin registry.
add_executable(music-playback-media-tests
  ${CMAKE_CURRENT_LIST_DIR}/PlaybackFixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GraphPlayerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ControlPlayerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConcurrenceTest.cpp)
add_library(velmora-concurrence-stub MODULE ${CMAKE_CURRENT_LIST_DIR}/ConcurrenceStub.cpp)
add_dependencies(music-playback-media-tests velmora-concurrence-stub)
target_link_libraries(music-playback-media-tests PRIVATE
  velmora-test-support velmora-music-playback GTest::gtest GTest::gtest_main)
target_compile_definitions(music-playback-media-tests PRIVATE
  VELMORA_TEST_MEDIA_DIR="${VELMORA_TEST_MEDIA_DIR}" VELMORA_GST_REGISTRY="${VELMORA_GST_REGISTRY}"
  VELMORA_CONCURRENCE_STUB="$<TARGET_FILE:velmora-concurrence-stub>")
add_dependencies(music-playback-media-tests velmora-device)
gtest_discover_tests(music-playback-media-tests DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED "test-media;gst-registry")

# The engine in the UI system's frames, on the window host.
add_executable(music-playback-uisystem-tests
  ${CMAKE_CURRENT_LIST_DIR}/UISystemMediaEngineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../framework/host/HostTestSupport.cpp)
target_include_directories(music-playback-uisystem-tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../framework/host)
target_link_libraries(music-playback-uisystem-tests PRIVATE
  velmora-test-support velmora-music-playback velmora-framework-host GTest::gtest GTest::gtest_main)
target_compile_definitions(music-playback-uisystem-tests PRIVATE
  VELMORA_TEST_MEDIA_DIR="${VELMORA_TEST_MEDIA_DIR}" VELMORA_GST_REGISTRY="${VELMORA_GST_REGISTRY}")
add_dependencies(music-playback-uisystem-tests velmora-device)
gtest_discover_tests(music-playback-uisystem-tests DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED "test-media;gst-registry")
