pkg_check_modules(EGL REQUIRED IMPORTED_TARGET GLOBAL egl)
pkg_check_modules(GLESV1 REQUIRED IMPORTED_TARGET GLOBAL glesv1_cm)

target_sources(velmora-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DisplaySettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EglConfigChoice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlDeviceContext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlDriverAllocations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PbufferDeviceContext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/X11DeviceContext.cpp
)
# The public header includes EGL's; GL ES is the platform's own business (frame read-back).
target_link_libraries(velmora-platform PUBLIC PkgConfig::EGL PRIVATE PkgConfig::GLESV1 PkgConfig::X11)
