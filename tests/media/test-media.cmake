# The generated media files, made once per test run for the tests that require the fixture "test-media".
# The folder is VELMORA_TEST_MEDIA_DIR; the generator's run is skipped (code 77) when ffmpeg is missing.
include_guard(GLOBAL)
set(VELMORA_TEST_MEDIA_DIR ${CMAKE_BINARY_DIR}/test-media)
add_test(NAME test-media-generate COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/make-test-media.sh ${VELMORA_TEST_MEDIA_DIR})
set_tests_properties(test-media-generate PROPERTIES FIXTURES_SETUP test-media SKIP_RETURN_CODE 77 TIMEOUT 120)
