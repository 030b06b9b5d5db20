velmora_add_test(music-playback-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ZanEventWindowTest.cpp
  LIBS velmora-music-playback)
