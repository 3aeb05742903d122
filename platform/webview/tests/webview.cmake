# The browser control through the browser's class id in a plain host window; pages from
# a loopback server (the test program runs beside it).
add_executable(webview_tests ${CMAKE_CURRENT_LIST_DIR}/webview_test.cpp)
target_link_libraries(webview_tests PRIVATE webview_html uidriver ole32 oleaut32 uuid GTest::gtest_main)
add_dependencies(webview_tests SvWebView)
add_test(NAME webview_tests COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/with_http_server.py
    ${CMAKE_CURRENT_LIST_DIR}/pages $<TARGET_FILE:webview_tests> --gtest_brief=1)
sv_hang_guard(_guard 120)
set_tests_properties(webview_tests PROPERTIES TIMEOUT ${_guard}
    ENVIRONMENT "SV_SOURCE_DIR=${CMAKE_SOURCE_DIR};SV_BINARY_DIR=${CMAKE_BINARY_DIR};SV_TEST_TIMEOUT=${_guard}")
sv_desktop_tests(webview_tests)
# Tests that host the browser through its class id meet this control in the test prefixes.
if(TARGET afx_ole_tests)
  add_dependencies(afx_ole_tests SvWebView)
endif()
