# Tests of the label editor.
set(PLAKDOR_TESTS ${CMAKE_CURRENT_LIST_DIR})

# The program starts, shows its main window and ends with exit code 0.
sv_add_test(plakdor_smoke_tests SOURCES ${PLAKDOR_TESTS}/plakdor_smoke_test.cpp TIMEOUT 90)
add_dependencies(plakdor_smoke_tests Plakdor)
set_tests_properties(plakdor_smoke_tests PROPERTIES RESOURCE_LOCK desktop_input)
