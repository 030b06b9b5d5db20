# The image, the label, state and shape buttons, the halo, the waiting indicator, and the factory's making of
# components (built with the widgets it makes).
target_sources(velmora-framework-widgets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/UIComponentHalo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIComponentLabelButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIComponentShapeButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIComponentStateButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIWaitingComponent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZanUIComponentFactoryComponents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZanUIComponentImage.cpp)
