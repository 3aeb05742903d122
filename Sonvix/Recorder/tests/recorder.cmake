# The page in the real Sonvix2.exe by real input, the capture device fed a known tone
# (recorder_program.sh starts a PulseAudio server, runs the test program and checks the
# written files with ffprobe and sox).
set(RECORDER_TESTS ${CMAKE_CURRENT_LIST_DIR})
add_executable(recorder_program_tests ${RECORDER_TESTS}/recorder_program_test.cpp)
target_include_directories(recorder_program_tests PRIVATE ${RECORDER_TESTS} ${CMAKE_SOURCE_DIR}/Sonvix/tests
    ${CMAKE_SOURCE_DIR}/Sonvix/Convert/tests)
target_link_libraries(recorder_program_tests PRIVATE svrun_lib uidriver user32 advapi32 ole32 shell32 shlwapi
    GTest::gtest_main)
add_dependencies(recorder_program_tests Sonvix2 kwvav KwVavPcm KwMp3Encoder KwOggVorbisEncoder KwAudioWriter)
sv_add_script_test(recorder_program COMMAND bash ${RECORDER_TESTS}/recorder_program.sh
    $<TARGET_FILE:recorder_program_tests> TIMEOUT 400)
sv_desktop_tests(recorder_program)
set_property(TEST recorder_program APPEND PROPERTY RESOURCE_LOCK "vav_registration;ogg_module_registration")

# Benchmark, run on demand (rec_soak.sh): a long recording to MP3 through the real program.
add_executable(rec_soak ${RECORDER_TESTS}/rec_soak.cpp)
target_include_directories(rec_soak PRIVATE ${RECORDER_TESTS} ${CMAKE_SOURCE_DIR}/Sonvix/tests
    ${CMAKE_SOURCE_DIR}/Sonvix/Convert/tests)
target_link_libraries(rec_soak PRIVATE svrun_lib uidriver user32 advapi32 ole32 shell32 shlwapi GTest::gtest)
set_target_properties(rec_soak PROPERTIES WIN32_EXECUTABLE OFF)
add_dependencies(rec_soak Sonvix2 kwvav KwVavPcm KwMp3Encoder KwAudioWriter)
