# The page in the real Sonvix2.exe by real input (convert_program.sh makes the media, runs the
# test program and checks the written files with ffprobe, ffmpeg and sox).
set(CONVERT_TESTS ${CMAKE_CURRENT_LIST_DIR})
add_executable(convert_program_tests ${CONVERT_TESTS}/convert_program_test.cpp)
target_include_directories(convert_program_tests PRIVATE ${CONVERT_TESTS} ${CMAKE_SOURCE_DIR}/Sonvix/tests)
target_link_libraries(convert_program_tests PRIVATE svrun_lib uidriver user32 advapi32 ole32 shell32 shlwapi
    GTest::gtest_main)
add_dependencies(convert_program_tests Sonvix2 kwvav KwVavPcm KwMp3Encoder KwOggVorbisEncoder KwAudioWriter)
sv_add_script_test(convert_program COMMAND bash ${CONVERT_TESTS}/convert_program.sh
    $<TARGET_FILE:convert_program_tests> TIMEOUT 900)
sv_desktop_tests(convert_program)
set_property(TEST convert_program APPEND PROPERTY RESOURCE_LOCK vav_registration)

# Benchmark, run on demand (conv_bench.sh): the page's runs timed beside lame, oggenc and sox.
add_executable(conv_bench ${CONVERT_TESTS}/conv_bench.cpp)
target_include_directories(conv_bench PRIVATE ${CONVERT_TESTS} ${CMAKE_SOURCE_DIR}/Sonvix/tests)
target_link_libraries(conv_bench PRIVATE svrun_lib uidriver user32 advapi32 ole32 shell32 shlwapi GTest::gtest)
set_target_properties(conv_bench PROPERTIES WIN32_EXECUTABLE OFF)
add_dependencies(conv_bench Sonvix2 kwvav KwVavPcm KwMp3Encoder KwOggVorbisEncoder KwAudioWriter)

# A new user's first "+" on the page: the file chooser reached and used by real input.
sv_add_test(convert_chooser_tests SOURCES ${CONVERT_TESTS}/convert_chooser_test.cpp
    LIBS svrun_lib uidriver user32 advapi32 ole32 shell32 shlwapi TIMEOUT 600)
target_include_directories(convert_chooser_tests PRIVATE ${CONVERT_TESTS} ${CMAKE_SOURCE_DIR}/Sonvix/tests)
add_dependencies(convert_chooser_tests Sonvix2 kwvav KwVavPcm KwMp3Encoder KwAudioWriter)
set_tests_properties(convert_chooser_tests PROPERTIES RESOURCE_LOCK vav_registration)
sv_desktop_tests(convert_chooser_tests)
