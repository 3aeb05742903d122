# Tests of the "Audio auslesen" page.
set(DVDFORM_TESTS ${CMAKE_CURRENT_LIST_DIR})

# Its logic without windows: parameters, stream ids, names, jobs, archive formats.
sv_add_test(dvdform_logic_tests SOURCES ${DVDFORM_TESTS}/dvdform_logic_test.cpp
    LIBS SonvixCore SonvixAvEncConfList TIMEOUT 60)
target_include_directories(dvdform_logic_tests PRIVATE ${CMAKE_SOURCE_DIR}/Sonvix/tests)

# The DVD folders of the page's tests (ffmpeg and dvdauthor) and what lsdvd says of them.
set(DVDFORM_FX ${CMAKE_BINARY_DIR}/dvdform_fx)
add_test(NAME dvdform_fixtures
    COMMAND sh -c "bash '${DVDFORM_TESTS}/make_dvd_form_fixtures.sh' '${DVDFORM_FX}' && python3 '${CMAKE_SOURCE_DIR}/medialib/tests/lsdvd_expect.py' '${DVDFORM_FX}/alpha' '${DVDFORM_FX}/alpha.lsdvd'")
sv_hang_guard(_guard 300)
set_tests_properties(dvdform_fixtures PROPERTIES FIXTURES_SETUP dvdform_fx TIMEOUT ${_guard})

# The page in the program's application object, driven by real clicks and keys.
sv_add_test(dvdform_page_tests SOURCES ${DVDFORM_TESTS}/dvdform_page_test.cpp ${DVDFORM_TESTS}/dvdform_cd_test.cpp
    ${CMAKE_SOURCE_DIR}/Sonvix/tests/sonvix_harness.cpp
    LIBS SonvixCore uidriver cdaudio_testsupport TIMEOUT 420)
target_include_directories(dvdform_page_tests PRIVATE ${CMAKE_SOURCE_DIR}/Sonvix/tests)
add_dependencies(dvdform_page_tests dslib_dvdaudio_modules)
set_tests_properties(dvdform_page_tests PROPERTIES FIXTURES_REQUIRED dvdform_fx FIXTURES_SETUP dvdform_run
    RESOURCE_LOCK sv_cd_drive)
sv_desktop_tests(dvdform_page_tests)
# Its sound is written to a file (alsa_heard.conf.in): the preview's test tells the stream heard.
set(DVDFORM_HEARD ${CMAKE_BINARY_DIR}/dvdform_heard.raw)
configure_file(${DVDFORM_TESTS}/alsa_heard.conf.in ${CMAKE_BINARY_DIR}/dvdform_alsa.conf @ONLY)
set_property(TEST dvdform_page_tests APPEND PROPERTY ENVIRONMENT "SV_ALSA_CONFIG=${CMAKE_BINARY_DIR}/dvdform_alsa.conf")

# The page's folder chooser in the real Sonvix2.exe on a fresh profile, by real input.
sv_add_test(dvdform_program_tests SOURCES ${DVDFORM_TESTS}/dvdform_program_test.cpp
    LIBS svrun_lib uidriver cdaudio_testsupport user32 advapi32 ole32 shell32 shlwapi TIMEOUT 300)
target_include_directories(dvdform_program_tests PRIVATE ${CMAKE_SOURCE_DIR}/Sonvix/tests
    ${CMAKE_SOURCE_DIR}/Sonvix/Convert/tests ${CMAKE_SOURCE_DIR}/Sonvix/ConvertDVD)
add_dependencies(dvdform_program_tests Sonvix2 dslib_dvdaudio_modules)
set_tests_properties(dvdform_program_tests PROPERTIES FIXTURES_REQUIRED dvdform_fx RESOURCE_LOCK sv_cd_drive)
sv_desktop_tests(dvdform_program_tests)

# The page's run's files checked by outside tools (ffprobe, ffmpeg).
sv_add_script_test(dvdform_run_files COMMAND python3 ${DVDFORM_TESTS}/run_probe.py TIMEOUT 120)
set_tests_properties(dvdform_run_files PROPERTIES FIXTURES_REQUIRED "dvdform_fx;dvdform_run")

# Benchmark, run on demand (dvd_form_bench.sh): the page's runs timed beside the DVD audio encode
# tool and ffmpeg.
add_executable(dvd_form_bench ${DVDFORM_TESTS}/dvd_form_bench.cpp)
target_include_directories(dvd_form_bench PRIVATE ${CMAKE_SOURCE_DIR}/Sonvix/tests ${CMAKE_SOURCE_DIR}/Sonvix/Convert/tests
    ${CMAKE_SOURCE_DIR}/Sonvix/ConvertDVD)
target_link_libraries(dvd_form_bench PRIVATE svrun_lib uidriver user32 advapi32 ole32 shell32 shlwapi GTest::gtest)
set_target_properties(dvd_form_bench PROPERTIES WIN32_EXECUTABLE OFF)
add_dependencies(dvd_form_bench Sonvix2 DvdAudioEncodeTool dslib_dvdaudio_modules)
