# Application base utilities: time-span texts, profile date-times, thread names, file tests,
# and the message-box table with its remembered answers.
sv_add_test(kwf_appbase_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_appbase_test.cpp LIBS KWF TIMEOUT 60)

# The message box on the real dialog, driven by messages from a second thread, and the
# splash window on its own thread, the bitmap caption and its tray button.
sv_add_test(kwf_appgui_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_msgbox_test.cpp ${CMAKE_CURRENT_LIST_DIR}/kwf_splash_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/kwf_caption_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/kwf_app_test.rc
    LIBS KWF uidriver TIMEOUT 150)
target_include_directories(kwf_appgui_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
sv_desktop_tests(kwf_appgui_tests)

# The probe: a framework application that logs its start, hand-overs and activations.
add_executable(kwf_app_probe WIN32 ${CMAKE_CURRENT_LIST_DIR}/kwf_app_probe.cpp ${CMAKE_CURRENT_LIST_DIR}/kwf_app_test.rc)
target_include_directories(kwf_app_probe PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kwf_app_probe PRIVATE KWF)
add_dependencies(kwf_app_probe Optavo)  # drive discovery

# One instance, hand-over, start-up probes, help lookup and remembered answers across runs,
# against real probe processes.
sv_add_test(kwf_app_instance_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_app_instance_test.cpp
    LIBS KWF uidriver TIMEOUT 240)
target_include_directories(kwf_app_instance_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
add_dependencies(kwf_app_instance_tests kwf_app_probe)
sv_desktop_tests(kwf_app_instance_tests)

# Benchmark (not a test): bin/kwf_app_bench.exe times the probe's start to its visible main
# window with the splash up; framework/tests/kwf_app_probe.sh shows the hand-over from a shell.
add_executable(kwf_app_bench ${CMAKE_CURRENT_LIST_DIR}/kwf_app_bench.cpp)
add_dependencies(kwf_app_bench kwf_app_probe)
