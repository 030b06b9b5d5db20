velmora_add_test(music-library-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PlaylistEntryPathTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlaylistFileReaderTest.cpp
  LIBS velmora-music-library)
target_compile_definitions(music-library-tests PRIVATE VELMORA_FUZZ_CORPUS_DIR="${PROJECT_SOURCE_DIR}/fuzz/corpus")
velmora_add_test(music-library-items-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PlaylistItemsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CacheFilesTest.cpp
  LIBS velmora-music-library)
target_compile_definitions(music-library-items-tests PRIVATE VELMORA_FUZZ_CORPUS_DIR="${PROJECT_SOURCE_DIR}/fuzz/corpus")
velmora_add_test(music-library-state-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MusicStateTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlaylistCacheTest.cpp
  LIBS velmora-music-library)
velmora_add_test(music-library-content-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ContentMgrTest.cpp
  LIBS velmora-music-library)
velmora_add_test(music-library-calllog-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ContentMgrCallLogTest.cpp
  LIBS velmora-music-library)
