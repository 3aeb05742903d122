# The players' segment list, the universal source and player, the batch player, and their tests.
# The universal source's Windows Media decoder objects.
target_link_libraries(DSLib PUBLIC wmcodecdspuuid)

set(DSLIB_PLAYER_DIR ${CMAKE_CURRENT_BINARY_DIR}/player_fixtures)
add_custom_command(OUTPUT ${DSLIB_PLAYER_DIR}/probe.txt
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/make_player_fixtures.sh ${DSLIB_PLAYER_DIR}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/make_player_fixtures.sh
  VERBATIM)
add_custom_target(dslib_player_fixtures DEPENDS ${DSLIB_PLAYER_DIR}/probe.txt)
# The DivX and MPEG-4 video decoder stand-ins live in the test-double module.
target_sources(dslib_doubles PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/doubles/dslib_decoder_doubles.cpp)

sv_add_test(dslib_segments_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dslib_segments_tests.cpp LIBS DSLib TIMEOUT 120)
target_compile_definitions(dslib_segments_tests PRIVATE DSLIB_MEDIA_DIR="${DSLIB_MEDIA_DIR}")
add_dependencies(dslib_segments_tests dslib_media_fixtures KwTestRenderer)
sv_add_test(dslib_unirecipe_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dslib_unirecipe_tests.cpp LIBS DSLib TIMEOUT 60)
sv_add_test(dslib_unisource_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dslib_unisource_tests.cpp LIBS DSLib TIMEOUT 120)
target_compile_definitions(dslib_unisource_tests PRIVATE DSLIB_MEDIA_DIR="${DSLIB_MEDIA_DIR}"
    DSLIB_PLAYER_DIR="${DSLIB_PLAYER_DIR}")
add_dependencies(dslib_unisource_tests dslib_media_fixtures dslib_player_fixtures dslib_doubles KwTestRenderer)
sv_add_test(dslib_uniplayer_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dslib_uniplayer_tests.cpp LIBS DSLib TIMEOUT 120)
target_compile_definitions(dslib_uniplayer_tests PRIVATE DSLIB_MEDIA_DIR="${DSLIB_MEDIA_DIR}"
    DSLIB_PLAYER_DIR="${DSLIB_PLAYER_DIR}")
add_dependencies(dslib_uniplayer_tests dslib_media_fixtures dslib_player_fixtures KwTestRenderer)
sv_add_test(dslib_batch_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dslib_batch_tests.cpp LIBS DSLib TIMEOUT 600)
target_compile_definitions(dslib_batch_tests PRIVATE DSLIB_MEDIA_DIR="${DSLIB_MEDIA_DIR}" DSLIB_PLAYER_DIR="${DSLIB_PLAYER_DIR}")
add_dependencies(dslib_batch_tests dslib_media_fixtures dslib_player_fixtures KwTestRenderer)
sv_add_test(dslib_dvdfront_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dslib_dvdfront_tests.cpp LIBS DSLib TIMEOUT 120)
target_compile_definitions(dslib_dvdfront_tests PRIVATE DSLIB_MEDIA_DIR="${DSLIB_MEDIA_DIR}" DSLIB_DVD_DIR="${DSLIB_DVD_DIR}" DSLIB_LSDVD_DIR="${DSLIB_LSDVD_DIR}")
add_dependencies(dslib_dvdfront_tests KWDvdPlusSource KwMpegVideoDecoder KwAc3Decoder KwTestRenderer)
set_tests_properties(dslib_dvdfront_tests PROPERTIES FIXTURES_REQUIRED "dvdsource_fx;dslib_lsdvd")
sv_add_test(dslib_preview_player_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dslib_preview_player_tests.cpp
    LIBS DSLib cdaudio_testsupport TIMEOUT 180)
target_compile_definitions(dslib_preview_player_tests PRIVATE DSLIB_MEDIA_DIR="${DSLIB_MEDIA_DIR}"
    DSLIB_PLAYER_DIR="${DSLIB_PLAYER_DIR}" DSLIB_DVD_DIR="${DSLIB_DVD_DIR}" DSLIB_LSDVD_DIR="${DSLIB_LSDVD_DIR}")
add_dependencies(dslib_preview_player_tests dslib_media_fixtures dslib_player_fixtures dslib_doubles KWDvdPlusSource
    KwMpegVideoDecoder KwAc3Decoder KwCdAudioSource KwVisualization KwTestRenderer)
# ffmpeg's pictures of the PAL fixture at 1 s, for the preview's picture checks.
set(DSLIB_DVD_FRAMES ${CMAKE_BINARY_DIR}/dvdsource_fx/pal_frames.yuv)
add_test(NAME dslib_dvd_frames COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/dvd_reference_frames.sh
    ${CMAKE_BINARY_DIR}/dvdsource_fx ${DSLIB_DVD_FRAMES})
set_tests_properties(dslib_dvd_frames PROPERTIES FIXTURES_SETUP dslib_dvd_frames FIXTURES_REQUIRED dvdsource_fx TIMEOUT 60)
target_compile_definitions(dslib_preview_player_tests PRIVATE DSLIB_DVD_FRAMES="${DSLIB_DVD_FRAMES}")
set_tests_properties(dslib_preview_player_tests PROPERTIES FIXTURES_REQUIRED "dvdsource_fx;dslib_lsdvd;dslib_dvd_frames")
sv_desktop_tests(dslib_preview_player_tests)
# The player window's road through the consumer test.
target_sources(dslib_consumer_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/dslib_consumer_players_tests.cpp)
# Preview and segment-switch timings (run on demand).
add_executable(dslib_player_bench ${CMAKE_CURRENT_SOURCE_DIR}/tests/dslib_player_bench.cpp)
target_link_libraries(dslib_player_bench PRIVATE DSLib)
