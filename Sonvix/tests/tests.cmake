# Tests of the main program's logic.
set(SONVIX_TESTS ${CMAKE_CURRENT_LIST_DIR})

# The task table, start task and player command (in-process tables).
sv_add_test(sonvix_tasktable_tests SOURCES ${SONVIX_TESTS}/sonvix_tasktable_test.cpp LIBS SonvixCore TIMEOUT 60)
# The MP3 codec probe against Wine's real ACM driver copied under the probe's file name.
sv_add_test(sonvix_codecprobe_tests SOURCES ${SONVIX_TESTS}/sonvix_codecprobe_test.cpp LIBS SonvixCore TIMEOUT 60)
# The real program: start, main window, close, exit code 0.
sv_add_test(sonvix_smoke_tests SOURCES ${SONVIX_TESTS}/sonvix_smoke_test.cpp LIBS svrun_lib TIMEOUT 90)
add_dependencies(sonvix_smoke_tests Sonvix2)
sv_desktop_tests(sonvix_smoke_tests)
# The form base on a real window (reads the screen).
sv_add_test(sonvix_form_tests SOURCES ${SONVIX_TESTS}/sonvix_form_test.cpp ${SONVIX_TESTS}/sonvix_form.rc
    LIBS SonvixCore uidriver TIMEOUT 90)
target_include_directories(sonvix_form_tests PRIVATE ${SONVIX_TESTS})
sv_desktop_tests(sonvix_form_tests)
# The task pages on their templates.
sv_add_test(sonvix_pages_tests SOURCES ${SONVIX_TESTS}/sonvix_pages_test.cpp LIBS SonvixCore TIMEOUT 90)
sv_desktop_tests(sonvix_pages_tests)
# The player task's program (files beside a program folder, the registry's play command).
sv_add_test(sonvix_player_tests SOURCES ${SONVIX_TESTS}/sonvix_player_test.cpp LIBS SonvixCore TIMEOUT 60)
# The real program from outside (registry values, start task, hand-over, DDE, close; reads the screen).
sv_add_test(sonvix_program_tests SOURCES ${SONVIX_TESTS}/sonvix_program_test.cpp LIBS svrun_lib uidriver user32 advapi32 TIMEOUT 900)
add_dependencies(sonvix_program_tests Sonvix2)
sv_desktop_tests(sonvix_program_tests)

# ---- update check, settings, views and about pages ----
# The update file scan: a table of server texts, every truncation (also natively under
# AddressSanitizer and UndefinedBehaviorSanitizer).
sv_add_test(sonvix_update_record_tests SOURCES ${SONVIX_TESTS}/sonvix_update_record_test.cpp
    ${SONVIX_TESTS}/sonvix_page_values_test.cpp LIBS SonvixCore TIMEOUT 60)
sv_add_script_test(sonvix_update_record_native COMMAND bash ${SONVIX_TESTS}/update_record_native.sh TIMEOUT 600)
# The update check against a scripted loopback server (started by update_check.sh), the
# start-up check and the update page.
add_executable(sonvix_update_tests ${SONVIX_TESTS}/sonvix_update_test.cpp)
target_link_libraries(sonvix_update_tests PRIVATE SonvixCore uidriver GTest::gtest_main)
target_include_directories(sonvix_update_tests PRIVATE ${SONVIX_TESTS})
sv_add_script_test(sonvix_update_check_tests
    COMMAND bash ${SONVIX_TESTS}/update_check.sh $<TARGET_FILE:sonvix_update_tests> TIMEOUT 240)
sv_desktop_tests(sonvix_update_check_tests)
# The general settings, views and about pages on real windows (the about page's links by
# real clicks through the command-line stub).
sv_add_test(sonvix_settings_pages_tests SOURCES ${SONVIX_TESTS}/sonvix_settings_pages_test.cpp
    LIBS SonvixCore uidriver TIMEOUT 120)
target_include_directories(sonvix_settings_pages_tests PRIVATE ${SONVIX_TESTS})
add_dependencies(sonvix_settings_pages_tests urlstub)
sv_desktop_tests(sonvix_settings_pages_tests)
# The application object in the test process (its own profile): frame limits, tray, close rules,
# title bar, the pane's hide keys, switching and actions (reads the screen, injects a drag).
# The harness (sonvix_harness.h: the application object in a test program) serves page tests too.
# It puts a help file beside itself, which every program of its folder would find as its own:
# it runs from a program folder of its own (own_folder_run.sh).
add_executable(sonvix_frame_tests ${SONVIX_TESTS}/sonvix_frame_test.cpp ${SONVIX_TESTS}/sonvix_harness.cpp)
target_link_libraries(sonvix_frame_tests PRIVATE SonvixCore uidriver GTest::gmock GTest::gtest_main)
target_include_directories(sonvix_frame_tests PRIVATE ${SONVIX_TESTS})
sv_add_script_test(sonvix_frame_tests
    COMMAND bash ${SONVIX_TESTS}/own_folder_run.sh $<TARGET_FILE:sonvix_frame_tests> --gtest_brief=1 TIMEOUT 180)
sv_desktop_tests(sonvix_frame_tests)
# The size limit at 120 dots per inch, in a prefix of its own.
sv_add_script_test(sonvix_frame_120dpi
    COMMAND bash ${CMAKE_SOURCE_DIR}/framework/tests/kwf_layout_dpi.sh $<TARGET_FILE:sonvix_frame_tests> 120
    TIMEOUT 180)
set_property(TEST sonvix_frame_120dpi APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=SonvixFrame.MinimumSize")
sv_desktop_tests(sonvix_frame_120dpi)
# Benchmark (not a test; scripts/bench/sonvix-start.sh): the start to the shown main window
# beside notepad's.
add_executable(sonvix_start_bench ${SONVIX_TESTS}/sonvix_start_bench.cpp)
add_dependencies(sonvix_start_bench Sonvix2)

# ---- the real program's update check at start-up (scripted loopback server) ----
add_executable(sonvix_program_update_tests ${SONVIX_TESTS}/sonvix_program_update_test.cpp)
target_link_libraries(sonvix_program_update_tests PRIVATE svrun_lib uidriver user32 advapi32 GTest::gtest_main)
add_dependencies(sonvix_program_update_tests Sonvix2)
sv_add_script_test(sonvix_program_update_check
    COMMAND bash ${SONVIX_TESTS}/update_check.sh $<TARGET_FILE:sonvix_program_update_tests> TIMEOUT 180)
sv_desktop_tests(sonvix_program_update_check)

# ---- the settings pages inside the real program (views page and the pane, update page, start-task layout) ----
# Four program starts: the time-out is a hang guard (they took over 230 s on a machine loaded
# four times over).
sv_add_test(sonvix_program_pages_tests SOURCES ${SONVIX_TESTS}/sonvix_program_pages_test.cpp
    LIBS svrun_lib uidriver user32 advapi32 TIMEOUT 900)
add_dependencies(sonvix_program_pages_tests Sonvix2)
sv_desktop_tests(sonvix_program_pages_tests)
# ---- media player window: the segment player ----
# The segment player on the media library's ffmpeg-made clips (segment changes, records, events).
sv_add_test(sonvix_batchplayer_tests SOURCES ${SONVIX_TESTS}/sonvix_batchplayer_test.cpp LIBS SonvixCore TIMEOUT 180)
target_compile_definitions(sonvix_batchplayer_tests PRIVATE SONVIX_PLAYER_FIXTURES="${CMAKE_BINARY_DIR}/medialib/player_fixtures"
    SONVIX_MEDIA_FIXTURES="${CMAKE_BINARY_DIR}/medialib/media_fixtures")
add_dependencies(sonvix_batchplayer_tests dslib_player_fixtures dslib_media_fixtures)
