# Connection pins, decoder choice and the network radio wrapper: headers of the modules they
# drive, and their tests.
target_include_directories(DSLib PUBLIC
  ${CMAKE_SOURCE_DIR}/platform/filters/testrenderer
  ${CMAKE_SOURCE_DIR}/DSFilters/KwHttpRadio/include)

# ---- tests -----------------------------------------------------------------------------
set(DSLIB_RADIO_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
set(DSLIB_PROBE_DIR ${CMAKE_CURRENT_BINARY_DIR}/probe_fixtures)
dshow_filter_module(dslib_fakelpcm SOURCES ${DSLIB_RADIO_TESTS}/fakelpcm/dslib_fakelpcm.cpp OUTPUT_NAME KVR9LPCMDecoder)
set_target_properties(dslib_fakelpcm PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${DSLIB_PROBE_DIR}/fakelpcm)

# Small media files made at build time: a PCM WAV and an AVI with raw video and PCM audio.
add_custom_command(OUTPUT ${DSLIB_PROBE_DIR}/tone.wav ${DSLIB_PROBE_DIR}/rawpcm.avi
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DSLIB_PROBE_DIR}
  COMMAND sox -q -n -r 22050 -c 1 -b 16 ${DSLIB_PROBE_DIR}/tone.wav synth 0.5 sine 440
  COMMAND ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10 -f lavfi -i sine=f=440:sample_rate=22050
          -t 1 -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le ${DSLIB_PROBE_DIR}/rawpcm.avi
  VERBATIM)
add_custom_target(dslib_probe_fixtures DEPENDS ${DSLIB_PROBE_DIR}/tone.wav ${DSLIB_PROBE_DIR}/rawpcm.avi)

sv_add_test(dslib_decoder_tests SOURCES ${DSLIB_RADIO_TESTS}/dslib_decoder_tests.cpp LIBS DSLib TIMEOUT 180)
target_compile_definitions(dslib_decoder_tests PRIVATE DSLIB_PROBE_DIR="${DSLIB_PROBE_DIR}")
add_dependencies(dslib_decoder_tests KwTestRenderer dslib_fakelpcm dslib_probe_fixtures)
