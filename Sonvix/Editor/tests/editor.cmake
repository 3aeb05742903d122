# The page in the real Sonvix2.exe by real input (editor_program.sh makes the media, runs the
# test program and checks the saved files with ffprobe and their tags).
set(EDITOR_TESTS ${CMAKE_CURRENT_LIST_DIR})
add_executable(editor_program_tests ${EDITOR_TESTS}/editor_program_test.cpp)
target_include_directories(editor_program_tests PRIVATE ${EDITOR_TESTS} ${CMAKE_SOURCE_DIR}/Sonvix/tests
    ${CMAKE_SOURCE_DIR}/Sonvix/Convert/tests)
target_link_libraries(editor_program_tests PRIVATE svrun_lib uidriver user32 advapi32 ole32 shell32 shlwapi comctl32
    GTest::gtest_main)
add_dependencies(editor_program_tests Sonvix2 kwvav KwVavPcm KwMp3Encoder KwOggVorbisEncoder KwAudioWriter)
sv_add_script_test(editor_program COMMAND bash ${EDITOR_TESTS}/editor_program.sh
    $<TARGET_FILE:editor_program_tests> TIMEOUT 900)
sv_desktop_tests(editor_program)
set_property(TEST editor_program APPEND PROPERTY RESOURCE_LOCK "vav_registration;ogg_module_registration")
