# The file chooser's shell file list on a real folder tree (Wine's shell).
sv_add_test(kwf_browse_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_browse_test.cpp
    LIBS KWF
    TIMEOUT 120)
target_include_directories(kwf_browse_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform/afx/tests)
set_target_properties(kwf_browse_tests PROPERTIES WIN32_EXECUTABLE OFF)
# It shows windows and takes screenshots.
sv_desktop_tests(kwf_browse_tests)
# Benchmark (not a test): showing a 2,000-file folder with an extension filter.
add_executable(kwf_browse_bench ${CMAKE_CURRENT_LIST_DIR}/kwf_browse_bench.cpp)
target_link_libraries(kwf_browse_bench PRIVATE KWF)
set_target_properties(kwf_browse_bench PROPERTIES WIN32_EXECUTABLE OFF)
# The file chooser dialog under real input: double-clicks, OLE drags (also from another
# program, kwf_browse_drag_peer), keys, OK and the remembered folder in the registry.
add_executable(kwf_browse_drag_peer ${CMAKE_CURRENT_LIST_DIR}/kwf_browse_drag_peer.cpp)
target_link_libraries(kwf_browse_drag_peer PRIVATE KWF)
sv_add_test(kwf_browse_dlg_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_browse_dlg_test.cpp
    LIBS KWF uidriver
    TIMEOUT 240)
target_include_directories(kwf_browse_dlg_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
add_dependencies(kwf_browse_dlg_tests kwf_browse_drag_peer)
sv_desktop_tests(kwf_browse_dlg_tests)
