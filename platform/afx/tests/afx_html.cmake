# CHtmlView on the browser control of the test prefixes (platform/webview).
sv_add_test(afx_html_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/afx_html_test.cpp
    LIBS afx uidriver
    TIMEOUT 120)
add_dependencies(afx_html_tests SvWebView)
set_target_properties(afx_html_tests PROPERTIES WIN32_EXECUTABLE OFF)
sv_desktop_tests(afx_html_tests)
