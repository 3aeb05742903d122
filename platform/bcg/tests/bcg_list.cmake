# The kit's sorting list on a real window: header clicks, arrows, the sorted column's tint.
sv_add_test(bcg_list_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bcg_list_test.cpp
    LIBS bcg
    TIMEOUT 120)
target_include_directories(bcg_list_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform/afx/tests)
set_target_properties(bcg_list_tests PROPERTIES WIN32_EXECUTABLE OFF)
# It reads painted pixels back from the screen.
sv_desktop_tests(bcg_list_tests)
