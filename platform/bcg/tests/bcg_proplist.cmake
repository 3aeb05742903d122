# The kit's property list on a real window, driven with real mouse and keys.
sv_add_test(bcg_proplist_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bcg_proplist_test.cpp
    LIBS bcg uidriver
    TIMEOUT 120)
target_include_directories(bcg_proplist_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform/afx/tests)
set_target_properties(bcg_proplist_tests PROPERTIES WIN32_EXECUTABLE OFF)
sv_desktop_tests(bcg_proplist_tests)
