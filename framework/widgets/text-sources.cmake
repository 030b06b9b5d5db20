# The markup text component and the text input field. They reach the UI system's job manager and soft-key bar.
target_sources(velmora-framework-widgets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/UIComponentText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIComponentTextInput.cpp)
target_link_libraries(velmora-framework-widgets PUBLIC velmora-framework-host)
