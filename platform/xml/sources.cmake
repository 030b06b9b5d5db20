target_sources(velmora-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DocumentShaper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DocumentText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DomDocument.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DomNamespaceAttribute.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DomNode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DomNodeReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DomRegistration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XmlDocument.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XmlParserContext.cpp
)
