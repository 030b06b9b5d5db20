velmora_add_test(music-library-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PlaylistEntryPathTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlaylistFileReaderTest.cpp
  LIBS velmora-music-library)
target_compile_definitions(music-library-tests PRIVATE VELMORA_FUZZ_CORPUS_DIR="${PROJECT_SOURCE_DIR}/fuzz/corpus")
