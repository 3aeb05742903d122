# The kit's shell manager, shell list and shell tree on a real folder tree (Wine's shell).
sv_add_test(bcg_shell_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bcg_shell_test.cpp
    LIBS bcg
    TIMEOUT 120)
target_include_directories(bcg_shell_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform/afx/tests)
set_target_properties(bcg_shell_tests PROPERTIES WIN32_EXECUTABLE OFF)
# It double-clicks with real mouse input.
sv_desktop_tests(bcg_shell_tests)
