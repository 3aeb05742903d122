# The audio components through VAVHelper in a test dialog (own process, nothing else loaded).
set(VISU_TESTS ${CMAKE_CURRENT_LIST_DIR})
sv_add_test(visu_helper_tests SOURCES ${VISU_TESTS}/visu_helper_test.cpp ${VISU_TESTS}/visu_test.rc
    LIBS SonvixVisu uidriver TIMEOUT 120)
target_include_directories(visu_helper_tests PRIVATE ${VISU_TESTS})
set_target_properties(visu_helper_tests PROPERTIES WIN32_EXECUTABLE OFF)
add_dependencies(visu_helper_tests kwvav)
# The registration test of the components unregisters them for a moment.
set_tests_properties(visu_helper_tests PROPERTIES RESOURCE_LOCK "desktop_input;vav_registration")
