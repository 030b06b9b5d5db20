# One GStreamer plugin registry for the tests, written once per run by the "gst-registry" fixture, so that
# parallel tests do not each scan the plugins. Tests point GST_REGISTRY at VELMORA_GST_REGISTRY.
include_guard(GLOBAL)
set(VELMORA_GST_REGISTRY ${CMAKE_BINARY_DIR}/gst-registry.bin)
pkg_check_modules(GSTREAMER_TESTS REQUIRED IMPORTED_TARGET gstreamer-1.0)
add_executable(velmora-gst-registry-prime ${CMAKE_CURRENT_LIST_DIR}/PrimeRegistry.cpp)
target_link_libraries(velmora-gst-registry-prime PRIVATE PkgConfig::GSTREAMER_TESTS)
add_test(NAME gst-registry-prime COMMAND velmora-gst-registry-prime)
set_tests_properties(gst-registry-prime PROPERTIES FIXTURES_SETUP gst-registry TIMEOUT 120
  ENVIRONMENT "GST_REGISTRY=${VELMORA_GST_REGISTRY}")
