# Effects, input, focus, the image button, the texture cache and the factory's texture loading.
target_sources(velmora-framework-ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TextureCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrigonometryTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIFocusableComponent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZanUIComponentButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZanUIComponentFactory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZanUIEffect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZanUIEffectManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZanUIInputManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZanUIInterpolationEffect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZanUISineEffect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZanUITimerEffect.cpp)
