# Window core dispatch tests (real windows under Wine; needs a display).
sv_add_test(afx_wnd_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/afx_wnd_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/afx_wnd_test.rc
    LIBS afx
    TIMEOUT 120)
target_include_directories(afx_wnd_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
set_target_properties(afx_wnd_tests PROPERTIES WIN32_EXECUTABLE OFF)
