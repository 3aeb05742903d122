# The framework's HTML view and control on the browser control of the test prefixes;
# pages from a loopback server (the test program runs beside it).
add_executable(kwf_html_tests ${CMAKE_CURRENT_LIST_DIR}/kwf_html_test.cpp)
target_link_libraries(kwf_html_tests PRIVATE KWF uidriver GTest::gtest_main)
set_target_properties(kwf_html_tests PROPERTIES WIN32_EXECUTABLE OFF)
add_dependencies(kwf_html_tests SvWebView)
add_test(NAME kwf_html_tests COMMAND python3 ${CMAKE_SOURCE_DIR}/platform/webview/tests/with_http_server.py
    ${CMAKE_CURRENT_LIST_DIR}/html_pages $<TARGET_FILE:kwf_html_tests> --gtest_brief=1)
sv_hang_guard(_guard 180)
set_tests_properties(kwf_html_tests PROPERTIES TIMEOUT ${_guard}
    ENVIRONMENT "SV_SOURCE_DIR=${CMAKE_SOURCE_DIR};SV_BINARY_DIR=${CMAKE_BINARY_DIR};SV_TEST_TIMEOUT=${_guard}")
sv_desktop_tests(kwf_html_tests)
