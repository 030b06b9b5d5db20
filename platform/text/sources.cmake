target_sources(velmora-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CaseMapping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClassicNumbers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CodePage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Locale.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Utf.cpp
)
