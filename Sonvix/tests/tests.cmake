# Tests of the main program's logic.
set(SONVIX_TESTS ${CMAKE_CURRENT_LIST_DIR})

# The task table, start task and player command (in-process tables).
sv_add_test(sonvix_tasktable_tests SOURCES ${SONVIX_TESTS}/sonvix_tasktable_test.cpp LIBS SonvixCore TIMEOUT 60)
# The MP3 codec probe against Wine's real ACM driver copied under the probe's file name.
sv_add_test(sonvix_codecprobe_tests SOURCES ${SONVIX_TESTS}/sonvix_codecprobe_test.cpp LIBS SonvixCore TIMEOUT 60)
# The real program: start, main window, close, exit code 0.
sv_add_test(sonvix_smoke_tests SOURCES ${SONVIX_TESTS}/sonvix_smoke_test.cpp LIBS svrun_lib TIMEOUT 90)
add_dependencies(sonvix_smoke_tests Sonvix2)
set_tests_properties(sonvix_smoke_tests PROPERTIES RESOURCE_LOCK desktop_input)
# The form base on a real window (reads the screen).
sv_add_test(sonvix_form_tests SOURCES ${SONVIX_TESTS}/sonvix_form_test.cpp ${SONVIX_TESTS}/sonvix_form.rc
    LIBS SonvixCore uidriver TIMEOUT 90)
target_include_directories(sonvix_form_tests PRIVATE ${SONVIX_TESTS})
set_tests_properties(sonvix_form_tests PROPERTIES RESOURCE_LOCK desktop_input)
# The task pages on their templates.
sv_add_test(sonvix_pages_tests SOURCES ${SONVIX_TESTS}/sonvix_pages_test.cpp LIBS SonvixCore TIMEOUT 90)
set_tests_properties(sonvix_pages_tests PROPERTIES RESOURCE_LOCK desktop_input)
# The player task's program (files beside a program folder, the registry's play command).
sv_add_test(sonvix_player_tests SOURCES ${SONVIX_TESTS}/sonvix_player_test.cpp LIBS SonvixCore TIMEOUT 60)
# The real program from outside (registry values, start task, hand-over, DDE, close; reads the screen).
sv_add_test(sonvix_program_tests SOURCES ${SONVIX_TESTS}/sonvix_program_test.cpp LIBS svrun_lib uidriver user32 advapi32 TIMEOUT 180)
add_dependencies(sonvix_program_tests Sonvix2)
set_tests_properties(sonvix_program_tests PROPERTIES RESOURCE_LOCK desktop_input)
