# GDI text over FreeType with the pinned face.
velmora_add_test(platform-gdi-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GdiTest.cpp
  LIBS velmora-platform)
