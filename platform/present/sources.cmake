pkg_check_modules(X11 REQUIRED IMPORTED_TARGET GLOBAL x11)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET GLOBAL libpng)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET GLOBAL freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET GLOBAL fontconfig)

target_sources(velmora-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Canvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontFace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceInput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyboardMapping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PngWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Presentation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PresentationClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PresentationSurface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PresentSocket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RequestServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenPainter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/X11Screen.cpp
)
target_link_libraries(velmora-platform PRIVATE PkgConfig::X11 PkgConfig::PNG PkgConfig::FREETYPE PkgConfig::FONTCONFIG)
