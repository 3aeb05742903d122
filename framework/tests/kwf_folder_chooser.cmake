# The framework's folder chooser under real input: a first use shows the desktop and the
# drives at once; a folder picked by clicks or typed in its field is handed back.
sv_add_test(kwf_folder_chooser_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_folder_chooser_test.cpp
    LIBS KWF uidriver
    TIMEOUT 180)
target_include_directories(kwf_folder_chooser_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
sv_desktop_tests(kwf_folder_chooser_tests)
# Benchmark (not a test; scripts/bench/chooser-open.sh runs it): open to first paint of the
# file chooser and the folder chooser beside a large folder tree on Z:.
add_executable(kwf_chooser_bench ${CMAKE_CURRENT_LIST_DIR}/kwf_chooser_bench.cpp)
target_link_libraries(kwf_chooser_bench PRIVATE KWF)
set_target_properties(kwf_chooser_bench PROPERTIES WIN32_EXECUTABLE OFF)
