target_sources(velmora-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Activation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Apartment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Bstr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClassFactory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClassTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConnectionPoint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConnectionPointList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GuidText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskMemory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Variant.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VariantConversion.cpp
)
