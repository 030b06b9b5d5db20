target_sources(velmora-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ConnectionManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CurlEasy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CurlGlobal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CurlMulti.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InternetApi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InternetError.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InternetOptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InternetRequest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IpAddressTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResponseHeaders.cpp
)
