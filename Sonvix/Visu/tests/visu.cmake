# The audio components through VAVHelper in a test dialog (own process, nothing else loaded).
set(VISU_TESTS ${CMAKE_CURRENT_LIST_DIR})
sv_add_test(visu_helper_tests SOURCES ${VISU_TESTS}/visu_helper_test.cpp ${VISU_TESTS}/visu_test.rc
    LIBS SonvixVisu uidriver TIMEOUT 120)
target_include_directories(visu_helper_tests PRIVATE ${VISU_TESTS})
set_target_properties(visu_helper_tests PROPERTIES WIN32_EXECUTABLE OFF)
add_dependencies(visu_helper_tests kwvav)
# The registration test of the components unregisters them for a moment.
set_tests_properties(visu_helper_tests PROPERTIES RESOURCE_LOCK "vav_registration")
sv_desktop_tests(visu_helper_tests)

# The visualisation window under the program's tasks pane (the application object in the test
# process) with stations on loopback (visu_station.sh starts icecast2 and runs the program).
add_executable(visu_window_tests ${VISU_TESTS}/visu_window_test.cpp ${CMAKE_SOURCE_DIR}/Sonvix/tests/sonvix_harness.cpp
   )
target_include_directories(visu_window_tests PRIVATE ${VISU_TESTS} ${CMAKE_SOURCE_DIR}/Sonvix/tests)
target_link_libraries(visu_window_tests PRIVATE SonvixVisu uidriver GTest::gtest_main)
add_dependencies(visu_window_tests kwvav KwHttpRadio)
sv_add_script_test(visu_window COMMAND bash ${VISU_TESTS}/visu_station.sh $<TARGET_FILE:visu_window_tests> TIMEOUT 300)
set_tests_properties(visu_window PROPERTIES RESOURCE_LOCK "vav_registration")
sv_desktop_tests(visu_window)

# The window in the real program, driven by messages.
sv_add_test(visu_program_tests SOURCES ${VISU_TESTS}/visu_program_test.cpp LIBS svrun_lib uidriver user32 advapi32
    TIMEOUT 180)
add_dependencies(visu_program_tests Sonvix2 kwvav)
target_include_directories(visu_program_tests PRIVATE ${CMAKE_SOURCE_DIR}/Sonvix/tests)
set_tests_properties(visu_program_tests PROPERTIES RESOURCE_LOCK "vav_registration")
sv_desktop_tests(visu_program_tests)

# Benchmark (run on demand through visu_station.sh, not a test).
add_executable(visu_bench ${VISU_TESTS}/visu_bench.cpp ${CMAKE_SOURCE_DIR}/Sonvix/tests/sonvix_harness.cpp
   )
target_include_directories(visu_bench PRIVATE ${VISU_TESTS} ${CMAKE_SOURCE_DIR}/Sonvix/tests)
target_link_libraries(visu_bench PRIVATE SonvixVisu uidriver)
add_dependencies(visu_bench kwvav KwHttpRadio)
