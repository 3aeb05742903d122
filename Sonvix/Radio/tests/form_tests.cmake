# Tests of the radio form, its station list control and dialogs.
set(RADIO_FORM_TESTS ${CMAKE_CURRENT_LIST_DIR})

# URL order, title texts, search, add-URL check, favourites plan, rule file cases.
sv_add_test(radio_form_logic_tests SOURCES ${RADIO_FORM_TESTS}/radio_form_logic_test.cpp LIBS SonvixRadio TIMEOUT 60)
target_include_directories(radio_form_logic_tests PRIVATE ${RADIO_FORM_TESTS})
# "Filter.wrf" against a Python writer's bytes.
sv_add_script_test(radio_rules_file COMMAND bash ${RADIO_FORM_TESTS}/radio_rules_file.sh TIMEOUT 120)
# The volume slider against Wine's mixer, and without one (reads the screen).
sv_add_test(radio_volume_tests SOURCES ${RADIO_FORM_TESTS}/radio_volume_test.cpp LIBS SonvixRadio uidriver TIMEOUT 60)
sv_desktop_tests(radio_volume_tests)
# The station list control on a real window (the server case runs in radio_form_server).
add_executable(radio_listctrl_tests ${RADIO_FORM_TESTS}/radio_listctrl_test.cpp)
target_link_libraries(radio_listctrl_tests PRIVATE SonvixRadio uidriver GTest::gtest_main)
target_include_directories(radio_listctrl_tests PRIVATE ${RADIO_FORM_TESTS})
add_test(NAME radio_listctrl_tests COMMAND ${SV_WINE_RUN} $<TARGET_FILE:radio_listctrl_tests> --gtest_brief=1
    --gtest_filter=-*FromServer*)
sv_hang_guard(_guard 120)
set_tests_properties(radio_listctrl_tests PROPERTIES TIMEOUT ${_guard}
    ENVIRONMENT "SV_SOURCE_DIR=${CMAKE_SOURCE_DIR};SV_BINARY_DIR=${CMAKE_BINARY_DIR};SV_TEST_TIMEOUT=${_guard}")
sv_desktop_tests(radio_listctrl_tests)
# Imports, playlist update and online search against python3 http.server with a request log.
sv_add_script_test(radio_form_server COMMAND bash ${RADIO_FORM_TESTS}/radio_form_server.sh TIMEOUT 240)
sv_desktop_tests(radio_form_server)
# The radio dialogs as real modal dialogs (the server cases run in radio_form_server).
add_executable(radio_dialogs_tests ${RADIO_FORM_TESTS}/radio_dialogs_test.cpp)
target_link_libraries(radio_dialogs_tests PRIVATE SonvixRadio uidriver GTest::gtest_main)
target_include_directories(radio_dialogs_tests PRIVATE ${RADIO_FORM_TESTS})
add_test(NAME radio_dialogs_tests COMMAND ${SV_WINE_RUN} $<TARGET_FILE:radio_dialogs_tests> --gtest_brief=1
    --gtest_filter=-Server.*)
sv_hang_guard(_guard 180)
set_tests_properties(radio_dialogs_tests PROPERTIES TIMEOUT ${_guard}
    ENVIRONMENT "SV_SOURCE_DIR=${CMAKE_SOURCE_DIR};SV_BINARY_DIR=${CMAKE_BINARY_DIR};SV_TEST_TIMEOUT=${_guard}")
sv_desktop_tests(radio_dialogs_tests)
add_dependencies(radio_listctrl_tests radio_dialogs_tests)
# The online search dialog meets the browser control of the test prefixes.
add_dependencies(radio_dialogs_tests SvWebView)
# Benchmark, run on demand: wine radio_form_bench.exe [stations].
add_executable(radio_form_bench ${RADIO_FORM_TESTS}/radio_form_bench.cpp)
target_link_libraries(radio_form_bench PRIVATE SonvixRadio)
target_include_directories(radio_form_bench PRIVATE ${RADIO_FORM_TESTS})
