# Framework buttons, static bitmap, button strip and the file-or-folder edit on real dialogs:
# the system's file dialog and folder chooser, real mouse input and pixels.
sv_add_test(kwf_buttons_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_buttons_test.cpp ${CMAKE_CURRENT_LIST_DIR}/kwf_path_edit_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/kwf_strip_test.cpp ${CMAKE_CURRENT_LIST_DIR}/kwf_about_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/kwf_buttons.rc
    LIBS KWF uidriver TIMEOUT 240)
target_include_directories(kwf_buttons_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
sv_desktop_tests(kwf_buttons_tests)

# Benchmark (not a test): bin/kwf_skin_bench.exe times a nine-grid button's resize and repaint.
add_executable(kwf_skin_bench ${CMAKE_CURRENT_LIST_DIR}/kwf_skin_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/kwf_buttons.rc)
target_include_directories(kwf_skin_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kwf_skin_bench PRIVATE KWF)
