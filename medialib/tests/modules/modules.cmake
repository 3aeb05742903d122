# The project's filter modules as the media library loads and drives them: the audio writing
# filters, the CD audio source with the visualisation behind it, and the DVD decoders.
set(DSLIB_MODULE_TESTS ${CMAKE_CURRENT_LIST_DIR})

# The audio writing filters: an Ogg file made by the command-line encoder at build time.
set(KWAUDIO_OGGENC_FILE ${CMAKE_CURRENT_BINARY_DIR}/kwaudio_oggenc.ogg)
add_custom_command(OUTPUT ${KWAUDIO_OGGENC_FILE}
  COMMAND sox -q -n -r 44100 -c 2 -b 16 ${CMAKE_CURRENT_BINARY_DIR}/kwaudio_oggenc.wav synth 0.5 sine 440
  COMMAND oggenc -Q -o ${KWAUDIO_OGGENC_FILE} ${CMAKE_CURRENT_BINARY_DIR}/kwaudio_oggenc.wav
  VERBATIM)
add_custom_target(kwaudio_test_fixtures DEPENDS ${KWAUDIO_OGGENC_FILE})
sv_add_test(kwaudio_filters_tests SOURCES ${DSLIB_MODULE_TESTS}/kwaudio_filters_tests.cpp
    LIBS DSLib KwAudioFilterCommon TIMEOUT 120)
target_compile_definitions(kwaudio_filters_tests PRIVATE KWAUDIO_OGGENC_FILE="${KWAUDIO_OGGENC_FILE}")
add_dependencies(kwaudio_filters_tests KwAudioWriter KwOggVorbisEncoder KwMp3Encoder KwMp3AcmEncoder
                 kwaudio_test_fixtures)
# It registers the Ogg module in the shared prefix and takes it out again (see kwaudio_files).
set_tests_properties(kwaudio_filters_tests PROPERTIES RESOURCE_LOCK ogg_module_registration)

# The CD audio source inside Wine's filter graph manager, on the virtual disc of its fixture.
sv_add_test(cdaudio_tests SOURCES ${DSLIB_MODULE_TESTS}/cdaudio_tests.cpp LIBS cdaudio_testsupport DSLib TIMEOUT 240)
# Not beside the visualisation tests (see there): a drive letter comes and goes here.
set_tests_properties(cdaudio_tests PROPERTIES RESOURCE_LOCK sv_cd_drive)
# The visualisation behind the CD audio source and Wine's wave parser (the CD tests' fixture).
sv_add_test(visualization_tests SOURCES ${DSLIB_MODULE_TESTS}/visualization_tests.cpp
    LIBS cdaudio_testsupport DSLib gdi32 user32 TIMEOUT 180)
# Not beside the CD tests: they map a drive letter through Wine's mount manager, which tells
# every window of the session, the renderer's window here included.
set_tests_properties(visualization_tests PROPERTIES RESOURCE_LOCK sv_cd_drive)
# It shows the renderer's window and reads its picture from the screen.
sv_desktop_tests(visualization_tests)

# The DVD decoders (fixtures of the DVD source's tests).
sv_add_test(kwdecoders_tests SOURCES ${DSLIB_MODULE_TESTS}/DecoderModuleTests.cpp
    ${CMAKE_SOURCE_DIR}/platform/filters/mpegvideodecoder/Subpicture.cpp LIBS DSLib TIMEOUT 120)
target_include_directories(kwdecoders_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform/filters/mpegvideodecoder)
add_dependencies(kwdecoders_tests KWDvdPlusSource KwAc3Decoder KwMpegVideoDecoder)
set_tests_properties(kwdecoders_tests PROPERTIES FIXTURES_REQUIRED dvdsource_fx)
