# The kit's toolbars, combo buttons, popup menus and frame on real windows, driven with real
# mouse and keys and read back from the screen.
sv_add_test(bcg_bars_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bcg_toolbar_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/bcg_popup_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/bcg_bars_test.rc
    LIBS bcg uidriver
    TIMEOUT 180)
target_include_directories(bcg_bars_tests PRIVATE ${SV_PICTURE_DIR} ${CMAKE_SOURCE_DIR}/platform/afx/tests)
set_target_properties(bcg_bars_tests PROPERTIES WIN32_EXECUTABLE OFF)
sv_desktop_tests(bcg_bars_tests)
