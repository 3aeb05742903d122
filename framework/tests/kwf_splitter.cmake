# Splitter window and tasks pane: the main window's panes on real windows under a real mouse,
# the profile read and written with Wine's reg.
sv_add_test(kwf_splitter_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_splitter_test.cpp ${CMAKE_CURRENT_LIST_DIR}/kwf_taskspane_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/kwf_splitter_util.cpp
    LIBS KWF uidriver TIMEOUT 240)
target_include_directories(kwf_splitter_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
# Real mouse input and screen pixels.
sv_desktop_tests(kwf_splitter_tests)
