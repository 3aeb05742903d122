# Tests of the "Internetradio" page (part of SonvixCore).
set(RADIO_PAGE_TESTS ${CMAKE_CURRENT_LIST_DIR})

# Station events, command enabling and the music folder on a real page.
sv_add_test(radio_form_tests SOURCES ${RADIO_PAGE_TESTS}/radio_form_test.cpp LIBS SonvixCore uidriver TIMEOUT 120)
sv_desktop_tests(radio_form_tests)
# The page against icecast2 (radio_form_live.sh runs it and checks the recordings).
add_executable(radio_form_live_tests ${RADIO_PAGE_TESTS}/radio_form_live_test.cpp)
target_link_libraries(radio_form_live_tests PRIVATE SonvixCore uidriver GTest::gtest_main)
add_dependencies(radio_form_live_tests KwHttpRadio)
sv_add_script_test(radio_form_live COMMAND bash ${RADIO_PAGE_TESTS}/radio_form_live.sh TIMEOUT 300)
sv_desktop_tests(radio_form_live)
# The radio page in the real program against icecast2 (radio_program.sh runs it and checks
# the recordings).
add_executable(radio_program_tests ${RADIO_PAGE_TESTS}/radio_program_test.cpp ${RADIO_PAGE_TESTS}/radio_program_driver.cpp)
target_link_libraries(radio_program_tests PRIVATE svrun_lib uidriver user32 advapi32 shell32 GTest::gtest_main)
target_include_directories(radio_program_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/Sonvix/tests)
add_dependencies(radio_program_tests Sonvix2 KwHttpRadio)
sv_add_script_test(radio_program COMMAND bash ${RADIO_PAGE_TESTS}/radio_program.sh TIMEOUT 600)
sv_desktop_tests(radio_program)
# Benchmark, run on demand (radio_record_bench.sh): 20 stations recording through the page.
add_executable(radio_record_bench ${RADIO_PAGE_TESTS}/radio_record_bench.cpp)
target_link_libraries(radio_record_bench PRIVATE SonvixCore)
add_dependencies(radio_record_bench KwHttpRadio)
