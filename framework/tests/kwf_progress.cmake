# Progress controls: text progress bar, disc capacity meter, dialog header and strip chart,
# checked by the pixels they put on the screen.
sv_add_test(kwf_progress_controls_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_progress_controls_test.cpp
    LIBS KWF uidriver TIMEOUT 180)
sv_desktop_tests(kwf_progress_controls_tests)

# Write events of the disc library stand-in as the progress display reads them.
sv_add_test(kwf_progress_write_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_progress_write_test.cpp
    LIBS KWF TIMEOUT 120)
add_dependencies(kwf_progress_write_tests Optavo)
set_tests_properties(kwf_progress_write_tests PROPERTIES RESOURCE_LOCK wine_drive_letters)

# The task progress dialog on real disc tasks (virtual drive, write delays, the screen), and
# its write speed logic.
sv_add_test(kwf_progress_dialog_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_progress_dialog_test.cpp
    LIBS KWF uidriver TIMEOUT 240)
add_dependencies(kwf_progress_dialog_tests Optavo)
set_tests_properties(kwf_progress_dialog_tests PROPERTIES RESOURCE_LOCK "wine_drive_letters")
sv_desktop_tests(kwf_progress_dialog_tests)

# The image the dialog's job wrote, read by isoinfo and xorriso.
sv_add_script_test(kwf_progress_dialog_iso
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/kwf_progress_dialog_iso.sh $<TARGET_FILE:kwf_progress_dialog_tests>
    TIMEOUT 180)
set_tests_properties(kwf_progress_dialog_iso PROPERTIES RESOURCE_LOCK "wine_drive_letters")
sv_desktop_tests(kwf_progress_dialog_iso)

# Benchmark (not a test): bin/kwf_progress_dialog_bench.exe sends 10,000 write-progress events
# through an open dialog and reports the worker's time.
add_executable(kwf_progress_dialog_bench ${CMAKE_CURRENT_LIST_DIR}/kwf_progress_dialog_bench.cpp)
target_link_libraries(kwf_progress_dialog_bench PRIVATE KWF)
