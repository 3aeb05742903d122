# The application half of the layer: a probe program through the real program entry
# (started as its own process by the tests), documents, frames, splitter, threads, printing.
add_executable(afx_app_probe WIN32 ${CMAKE_CURRENT_LIST_DIR}/afx_app_probe.cpp ${CMAKE_CURRENT_LIST_DIR}/afx_app_test.rc)
target_link_libraries(afx_app_probe PRIVATE afx)
target_include_directories(afx_app_probe PRIVATE ${CMAKE_CURRENT_LIST_DIR})

sv_add_test(afx_app_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/afx_app_test.cpp
    LIBS afx user32
    TIMEOUT 240)
add_dependencies(afx_app_tests afx_app_probe)
set_target_properties(afx_app_tests PROPERTIES WIN32_EXECUTABLE OFF)

# Documents, frames, splitters, threads, palette and wait cursor on real windows (the
# splitter bar is dragged with the real mouse).
sv_add_test(afx_frame_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/afx_frame_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/afx_doc_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/afx_app_test.rc
    LIBS afx uidriver
    TIMEOUT 240)
target_include_directories(afx_frame_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
set_target_properties(afx_frame_tests PROPERTIES WIN32_EXECUTABLE OFF)
sv_desktop_tests(afx_frame_tests)

# Printing through the prefix's test printer (Wine's PostScript driver, a file port), the
# print dialog and the preview; then ghostscript renders the jobs and the marks are checked.
sv_add_test(afx_print_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/afx_print_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/afx_app_test.rc
    LIBS afx uidriver winspool
    TIMEOUT 240)
target_include_directories(afx_print_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/scripts/printer)
set_target_properties(afx_print_tests PROPERTIES WIN32_EXECUTABLE OFF)
set_tests_properties(afx_print_tests PROPERTIES FIXTURES_SETUP afx_print_jobs
    FIXTURES_REQUIRED test_printers)
sv_desktop_tests(afx_print_tests)
sv_add_script_test(afx_print_render
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/check_afx_print.py
    TIMEOUT 180)
set_tests_properties(afx_print_render PROPERTIES FIXTURES_REQUIRED afx_print_jobs)
