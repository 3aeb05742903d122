# Source objects, controls, renderers and the media detector: the DVD source's contract
# (its interfaces and stream records) and their tests.
target_include_directories(DSLib PUBLIC ${CMAKE_SOURCE_DIR}/DSFilters/KWDvdPlusSource)
target_link_libraries(DSLib PUBLIC rpcrt4)
# The encoders' progress thread is a CAMThread of the filter base classes.
target_link_libraries(DSLib PUBLIC dshowbase)

# ---- tests -----------------------------------------------------------------------------
set(DSLIB_MEDIA_DIR ${CMAKE_CURRENT_BINARY_DIR}/media_fixtures)
add_custom_command(OUTPUT ${DSLIB_MEDIA_DIR}/probe.txt
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/make_source_fixtures.sh ${DSLIB_MEDIA_DIR}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/make_source_fixtures.sh
  VERBATIM)
add_custom_target(dslib_media_fixtures DEPENDS ${DSLIB_MEDIA_DIR}/probe.txt)

# Stand-ins for outside source modules without a module here (registered by the tests).
dshow_filter_module(dslib_doubles SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/doubles/dslib_doubles.cpp
                    OUTPUT_NAME DSLibTestDoubles)

sv_add_test(dslib_source_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dslib_source_tests.cpp LIBS DSLib TIMEOUT 180)
target_compile_definitions(dslib_source_tests PRIVATE DSLIB_MEDIA_DIR="${DSLIB_MEDIA_DIR}")
add_dependencies(dslib_source_tests dslib_media_fixtures KwOggVorbisEncoder)
# Registers the Ogg module in the shared prefix for one test: see kwaudio_files.
set_property(TEST dslib_source_tests APPEND PROPERTY RESOURCE_LOCK ogg_module_registration)

sv_add_test(dslib_controls_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dslib_controls_tests.cpp LIBS DSLib TIMEOUT 120)
target_compile_definitions(dslib_controls_tests PRIVATE DSLIB_MEDIA_DIR="${DSLIB_MEDIA_DIR}")
add_dependencies(dslib_controls_tests dslib_media_fixtures)

sv_add_test(dslib_renderer_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dslib_renderer_tests.cpp LIBS DSLib TIMEOUT 120)
target_compile_definitions(dslib_renderer_tests PRIVATE DSLIB_MEDIA_DIR="${DSLIB_MEDIA_DIR}")
add_dependencies(dslib_renderer_tests dslib_media_fixtures)

# The media detector: DVD folders of the DVD source's tests (their set-up test authors them),
# what lsdvd says of them, the audio CD of the CD source's tests.
set(DSLIB_DVD_DIR ${CMAKE_BINARY_DIR}/dvdsource_fx)
set(DSLIB_LSDVD_DIR ${CMAKE_CURRENT_BINARY_DIR}/lsdvd)
add_test(NAME dslib_detector_lsdvd
    COMMAND sh -c "mkdir -p '${DSLIB_LSDVD_DIR}' && python3 '${CMAKE_CURRENT_SOURCE_DIR}/tests/lsdvd_expect.py' '${DSLIB_DVD_DIR}/pal' '${DSLIB_LSDVD_DIR}/pal.txt' && python3 '${CMAKE_CURRENT_SOURCE_DIR}/tests/lsdvd_expect.py' '${DSLIB_DVD_DIR}/ntsc' '${DSLIB_LSDVD_DIR}/ntsc.txt'")
set_tests_properties(dslib_detector_lsdvd PROPERTIES FIXTURES_SETUP dslib_lsdvd FIXTURES_REQUIRED dvdsource_fx TIMEOUT 60)
sv_add_test(dslib_detector_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dslib_detector_tests.cpp
    LIBS DSLib cdaudio_testsupport TIMEOUT 180)
target_compile_definitions(dslib_detector_tests PRIVATE DSLIB_MEDIA_DIR="${DSLIB_MEDIA_DIR}"
    DSLIB_DVD_DIR="${DSLIB_DVD_DIR}" DSLIB_LSDVD_DIR="${DSLIB_LSDVD_DIR}")
add_dependencies(dslib_detector_tests dslib_media_fixtures dslib_doubles KWDvdPlusSource KwCdAudioSource)
set_tests_properties(dslib_detector_tests PROPERTIES FIXTURES_REQUIRED "dvdsource_fx;dslib_lsdvd")

# The services the program's forms use, called the way they call them.
sv_add_test(dslib_consumer_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dslib_consumer_tests.cpp LIBS DSLib TIMEOUT 120)
target_compile_definitions(dslib_consumer_tests PRIVATE DSLIB_MEDIA_DIR="${DSLIB_MEDIA_DIR}")
add_dependencies(dslib_consumer_tests dslib_media_fixtures)

# Open-and-describe time per file kind (run on demand).
add_executable(dslib_source_bench ${CMAKE_CURRENT_SOURCE_DIR}/tests/dslib_source_bench.cpp)
target_link_libraries(dslib_source_bench PRIVATE DSLib)

# ---- encoders ----------------------------------------------------------------------------
sv_add_test(dslib_encoder_records_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dslib_avencconfig_tests.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/dslib_encoder_records_tests.cpp LIBS DSLib TIMEOUT 60)
sv_add_script_test(dslib_avencconfig_native COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/avencconfig_native.sh TIMEOUT 600)
sv_add_test(dslib_encoder_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dslib_encoder_tests.cpp LIBS DSLib TIMEOUT 120)
target_compile_definitions(dslib_encoder_tests PRIVATE DSLIB_MEDIA_DIR="${DSLIB_MEDIA_DIR}")
add_dependencies(dslib_encoder_tests dslib_media_fixtures dslib_testsink)
target_include_directories(dslib_encoder_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/testmodule)
sv_add_test(dslib_preview_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dslib_preview_tests.cpp LIBS DSLib TIMEOUT 120)
target_compile_definitions(dslib_preview_tests PRIVATE DSLIB_MEDIA_DIR="${DSLIB_MEDIA_DIR}")
add_dependencies(dslib_preview_tests dslib_media_fixtures KwTestRenderer dslib_doubles)

# ---- codec and format selectors ------------------------------------------------------------
# The format choice writes an MP3 that the outside tools check afterwards (codec_files.py).
set(DSLIB_CODEC_OUT_DIR ${CMAKE_CURRENT_BINARY_DIR}/codec_out)
sv_add_test(dslib_codec_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dslib_codec_tests.cpp LIBS DSLib TIMEOUT 120)
target_compile_definitions(dslib_codec_tests PRIVATE DSLIB_MEDIA_DIR="${DSLIB_MEDIA_DIR}"
    DSLIB_CODEC_OUT_DIR="${DSLIB_CODEC_OUT_DIR}")
add_dependencies(dslib_codec_tests dslib_media_fixtures KwMp3Encoder KwAudioWriter)
set_tests_properties(dslib_codec_tests PROPERTIES FIXTURES_SETUP dslib_codec_out)
sv_add_script_test(dslib_codec_files COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/codec_files.py
    ${DSLIB_CODEC_OUT_DIR} TIMEOUT 120)
set_tests_properties(dslib_codec_files PROPERTIES FIXTURES_REQUIRED dslib_codec_out)
