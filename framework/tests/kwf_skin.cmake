# The skinned push button on a real dialog: pictures, regions, real mouse, pixels.
sv_add_test(kwf_skin_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_skin_test.cpp ${CMAKE_CURRENT_LIST_DIR}/kwf_look.rc
    LIBS KWF uidriver TIMEOUT 180)
target_include_directories(kwf_skin_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
sv_desktop_tests(kwf_skin_tests)
