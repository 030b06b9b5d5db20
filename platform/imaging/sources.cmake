target_sources(velmora-platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BitmapImage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CodecImage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DecodeStatus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageDecoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImagingFactory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JpegReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PngReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Resampler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RgbaPixels.cpp
)
