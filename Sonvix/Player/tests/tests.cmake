# Tests of the preview player window.
set(PLAYER_TESTS ${CMAKE_CURRENT_LIST_DIR})

# The window in a test host, driven by real clicks, on ffmpeg-made clips.
sv_add_test(player_window_tests SOURCES ${PLAYER_TESTS}/player_window_test.cpp LIBS SonvixCore uidriver TIMEOUT 240)
target_compile_definitions(player_window_tests PRIVATE SONVIX_PLAYER_FIXTURES="${CMAKE_BINARY_DIR}/medialib/player_fixtures")
add_dependencies(player_window_tests dslib_player_fixtures)
sv_desktop_tests(player_window_tests)
