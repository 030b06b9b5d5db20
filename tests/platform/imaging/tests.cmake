velmora_add_test(platform-imaging-tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AllocationWatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BadInputTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BitmapTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DecodeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FactoryTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImagingFixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScalingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TestImages.cpp
  LIBS velmora-framework-base PkgConfig::LIBPNG PkgConfig::LIBJPEG)
