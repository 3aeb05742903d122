# Tests of the preview player window.
set(PLAYER_TESTS ${CMAKE_CURRENT_LIST_DIR})

# The window in a test host, driven by real clicks, on ffmpeg-made clips.
sv_add_test(player_window_tests SOURCES ${PLAYER_TESTS}/player_window_test.cpp LIBS SonvixCore uidriver TIMEOUT 240)
target_compile_definitions(player_window_tests PRIVATE SONVIX_PLAYER_FIXTURES="${CMAKE_BINARY_DIR}/medialib/player_fixtures")
add_dependencies(player_window_tests dslib_player_fixtures)
sv_desktop_tests(player_window_tests)

# Benchmark, run on demand (player_bench.sh): the page's preview from a title's click and play
# to its first picture, and from a timeline click while paused to the new picture.
add_executable(player_bench ${PLAYER_TESTS}/player_bench.cpp ${CMAKE_SOURCE_DIR}/Sonvix/tests/sonvix_harness.cpp)
target_include_directories(player_bench PRIVATE ${CMAKE_SOURCE_DIR}/Sonvix/tests ${CMAKE_SOURCE_DIR}/Sonvix/ConvertDVD/tests)
target_link_libraries(player_bench PRIVATE SonvixCore uidriver)
add_dependencies(player_bench dslib_dvdaudio_modules)
set_target_properties(player_bench PROPERTIES WIN32_EXECUTABLE OFF)
# Its DVD chapter case takes the DVD source's fixture disc.
target_compile_definitions(player_window_tests PRIVATE SONVIX_DVD_FIXTURES="${CMAKE_BINARY_DIR}/dvdsource_fx")
add_dependencies(player_window_tests dslib_dvdaudio_modules)
set_tests_properties(player_window_tests PROPERTIES FIXTURES_REQUIRED dvdsource_fx)
