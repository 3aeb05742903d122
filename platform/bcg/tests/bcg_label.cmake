# The kit pieces only the label editor uses (font combo, colour dialog, colour menu button,
# menu, status, outlook bars, print preview), on real windows under Wine.
sv_add_test(bcg_label_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bcg_font_color_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/bcg_format_bar_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/bcg_frame_bars_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/bcg_label_test.rc
    LIBS bcg uidriver
    TIMEOUT 180)
target_include_directories(bcg_label_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform/afx/tests)
set_target_properties(bcg_label_tests PROPERTIES WIN32_EXECUTABLE OFF)
sv_desktop_tests(bcg_label_tests)
