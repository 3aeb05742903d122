# DVD audio encoder and media comment: the headers of the filter modules they drive, and
# their tests.
target_include_directories(DSLib PUBLIC ${CMAKE_SOURCE_DIR}/DSFilters/KWDvdPlusSource)
# Its PCM layout converter (an in-process filter) works with the PCM conversion engine.
target_link_libraries(DSLib PUBLIC vavpcm)

# ---- tests -----------------------------------------------------------------------------
set(DSLIB_DVDAUDIO_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/dvdaudio)
# The filter modules the encoder's graphs load from the program folder.
add_custom_target(dslib_dvdaudio_modules)
add_dependencies(dslib_dvdaudio_modules KWDvdPlusSource KVR9LPCMDecoder KwAc3Decoder KwAudioWriter
                 KwOggVorbisEncoder KwMp3Encoder KwMp3AcmEncoder KwCdAudioSource)
# Command-line driver of the encoder for the file checks and the benchmark.
add_executable(DvdAudioEncodeTool ${DSLIB_DVDAUDIO_TESTS}/DvdAudioEncodeTool.cpp)
target_link_libraries(DvdAudioEncodeTool PRIVATE DSLib psapi)
add_dependencies(DvdAudioEncodeTool dslib_dvdaudio_modules)

# The long title (60 s) the run-time tests and the benchmark use; the other DVD folders are
# the DVD source's fixtures.
add_test(NAME dslib_dvdaudio_fixtures
    COMMAND bash ${DSLIB_DVDAUDIO_TESTS}/make_long_title.sh ${CMAKE_BINARY_DIR}/dslib_dvdaudio_fx)
set_tests_properties(dslib_dvdaudio_fixtures PROPERTIES FIXTURES_SETUP dslib_dvdaudio_fx TIMEOUT 200)
# Titles of 12, 8 and 6 s (AC-3, LPCM, MP2) with chapters of 3.6 s.
add_test(NAME dslib_dvdaudio_edges_fixture
    COMMAND bash ${DSLIB_DVDAUDIO_TESTS}/make_edge_dvd.sh ${CMAKE_BINARY_DIR}/dslib_dvdaudio_fx edges 12 8 6)
set_tests_properties(dslib_dvdaudio_edges_fixture PROPERTIES FIXTURES_SETUP dslib_dvdaudio_fx TIMEOUT 200)

sv_add_test(dslib_dvdaudio_tests SOURCES ${DSLIB_DVDAUDIO_TESTS}/dslib_dvdaudio_tests.cpp
    ${DSLIB_DVDAUDIO_TESTS}/DvdAudioTestSupport.cpp ${DSLIB_DVDAUDIO_TESTS}/dslib_mediacomment_tests.cpp
    LIBS DSLib cdaudio_testsupport TIMEOUT 300)
add_dependencies(dslib_dvdaudio_tests dslib_dvdaudio_modules)
set_tests_properties(dslib_dvdaudio_tests PROPERTIES FIXTURES_REQUIRED "dvdsource_fx;dslib_dvdaudio_fx")

# The tag set built natively under the sanitizers.
sv_add_script_test(dslib_mediacomment_native COMMAND bash ${DSLIB_DVDAUDIO_TESTS}/mediacomment_native.sh TIMEOUT 600)

# The written files checked by outside tools (ffmpeg, ogginfo, vorbiscomment, mpg123, id3v2).
sv_add_script_test(dslib_dvdaudio_files COMMAND python3 ${DSLIB_DVDAUDIO_TESTS}/check_dvd_audio.py TIMEOUT 600)
# Its error in the middle of a title runs the long title.
set_tests_properties(dslib_dvdaudio_files PROPERTIES FIXTURES_REQUIRED "dvdsource_fx;dslib_dvdaudio_fx")
