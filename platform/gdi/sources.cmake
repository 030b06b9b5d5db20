pkg_check_modules(GDI_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(GDI_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)

target_sources(velmora-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FontLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GdiBitmaps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GdiContext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GdiObjects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GdiText.cpp
)
target_link_libraries(velmora-platform PRIVATE PkgConfig::GDI_FREETYPE PkgConfig::GDI_FONTCONFIG)
