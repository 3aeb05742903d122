# File drags: list rows dragged by the real mouse into another program (kwf_drop_peer), the
# file drop target's rules, the drag source's data object and the list drag image.
add_executable(kwf_drop_peer ${CMAKE_CURRENT_LIST_DIR}/kwf_drop_peer.cpp)
target_link_libraries(kwf_drop_peer PRIVATE KWF)
sv_add_test(kwf_dragdrop_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_dragdrop_test.cpp LIBS KWF uidriver TIMEOUT 120)
target_include_directories(kwf_dragdrop_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
add_dependencies(kwf_dragdrop_tests kwf_drop_peer)
sv_desktop_tests(kwf_dragdrop_tests)
