pkg_check_modules(GSTREAMER REQUIRED IMPORTED_TARGET gstreamer-1.0)
target_link_libraries(velmora-platform PRIVATE PkgConfig::GSTREAMER)
target_sources(velmora-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AudioSetting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FilterGraph.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GstRuntime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MediaPipeline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MediaPlayerControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlaybackStatus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SourceFilter.cpp
)
