# The look: visual manager, skinned dialog backgrounds and theme access on real dialogs.
sv_add_test(kwf_look_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_look_test.cpp ${CMAKE_CURRENT_LIST_DIR}/kwf_look_theme_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/kwf_look.rc
    LIBS KWF uidriver TIMEOUT 180)
target_include_directories(kwf_look_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
# It reads painted pixels back from the screen: no other window may cover its windows.
sv_desktop_tests(kwf_look_tests)

# Benchmark (not a test): bin/kwf_look_bench.exe composes a large background and repaints it.
add_executable(kwf_look_bench ${CMAKE_CURRENT_LIST_DIR}/kwf_look_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/kwf_look.rc)
target_include_directories(kwf_look_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kwf_look_bench PRIVATE KWF)

# Label, slider and window utilities on a real dialog: pixels, real mouse, shell links.
sv_add_test(kwf_controls_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_controls_test.cpp ${CMAKE_CURRENT_LIST_DIR}/kwf_look.rc
    LIBS KWF uidriver TIMEOUT 180)
target_include_directories(kwf_controls_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
sv_desktop_tests(kwf_controls_tests)
