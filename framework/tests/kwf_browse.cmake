# The file chooser's shell file list on a real folder tree (Wine's shell).
sv_add_test(kwf_browse_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_browse_test.cpp
    LIBS KWF
    TIMEOUT 120)
target_include_directories(kwf_browse_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform/afx/tests)
set_target_properties(kwf_browse_tests PROPERTIES WIN32_EXECUTABLE OFF)
# It shows windows and takes screenshots.
set_tests_properties(kwf_browse_tests PROPERTIES RESOURCE_LOCK desktop_input)
