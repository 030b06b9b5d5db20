include(${CMAKE_CURRENT_LIST_DIR}/../../media/test-media.cmake)

add_library(velmora-music-tags-test-support STATIC ${CMAKE_CURRENT_LIST_DIR}/TagTestSupport.cpp)
target_link_libraries(velmora-music-tags-test-support PUBLIC velmora-test-support velmora-music-tags)

velmora_add_test(music-tags-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AsfParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FuzzCorpusTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Id3ParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MediaTypeTableTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Mp3ParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Mp4ParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParserReadTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WaveParserTest.cpp
  LIBS velmora-music-tags-test-support)
target_compile_definitions(music-tags-tests PRIVATE VELMORA_FUZZ_CORPUS_DIR="${PROJECT_SOURCE_DIR}/fuzz/corpus")

# On the files of the media generator: these tests require its fixture.
add_executable(music-tags-media-tests ${CMAKE_CURRENT_LIST_DIR}/GeneratedMediaTest.cpp)
target_link_libraries(music-tags-media-tests PRIVATE
  velmora-test-support velmora-music-tags GTest::gtest GTest::gtest_main)
target_compile_definitions(music-tags-media-tests PRIVATE VELMORA_TEST_MEDIA_DIR="${VELMORA_TEST_MEDIA_DIR}")
add_dependencies(music-tags-media-tests velmora-device)
gtest_discover_tests(music-tags-media-tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED test-media)
