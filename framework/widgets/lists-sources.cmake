# The scrollable and paged lists, the scroll indicator, the button bar, the sliders, the clocks and the long-press
# indicator.
target_sources(velmora-framework-widgets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ButtonBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DigitalClock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LongpressIndicator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PagedList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PagedListControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TimeSlider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIComponentAnalogClock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIComponentScrollIndicator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIComponentScrollableList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VolumeSlider.cpp)
