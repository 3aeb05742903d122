# The timeline control: its rules and owner protocol without a window, then the real
# window under real input.
sv_add_test(kwf_timeline_model_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_timeline_model_test.cpp
    LIBS KWF TIMEOUT 60)
sv_add_test(kwf_timeline_gui_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_timeline_gui_test.cpp
    LIBS KWF uidriver comctl32 TIMEOUT 180)
# Real mouse and keys, cursors and pixels read from the screen.
sv_desktop_tests(kwf_timeline_gui_tests)
# Benchmark (not a test): bin/kwf_timeline_bench.exe drags a range 200 times, painting each move.
add_executable(kwf_timeline_bench ${CMAKE_CURRENT_LIST_DIR}/kwf_timeline_bench.cpp)
target_link_libraries(kwf_timeline_bench PRIVATE KWF)
