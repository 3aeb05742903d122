# The list with self-drawn cells and its in-place editors on Wine's real list view: pixels,
# real mouse and keys, the real tooltip.
sv_add_test(kwf_xlist_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_xlist_test.cpp ${CMAKE_CURRENT_LIST_DIR}/kwf_xlist_edit_test.cpp
    LIBS KWF uidriver TIMEOUT 240)
target_include_directories(kwf_xlist_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/platform/afx/tests)
set_target_properties(kwf_xlist_tests PROPERTIES WIN32_EXECUTABLE OFF)
# It sends real input and reads the screen.
sv_desktop_tests(kwf_xlist_tests)

# Benchmark (not a test): bin/kwf_xlist_bench.exe fills 2,000 rows of 5 cells, paints them
# and sorts once by a header click.
add_executable(kwf_xlist_bench ${CMAKE_CURRENT_LIST_DIR}/kwf_xlist_bench.cpp)
target_link_libraries(kwf_xlist_bench PRIVATE KWF)
