# Tests of the radio form, its station list control and dialogs.
set(RADIO_FORM_TESTS ${CMAKE_CURRENT_LIST_DIR})

# URL order, title texts, search, add-URL check, favourites plan, rule file cases.
sv_add_test(radio_form_logic_tests SOURCES ${RADIO_FORM_TESTS}/radio_form_logic_test.cpp LIBS SonvixRadio TIMEOUT 60)
target_include_directories(radio_form_logic_tests PRIVATE ${RADIO_FORM_TESTS})
# "Filter.wrf" against a Python writer's bytes.
sv_add_script_test(radio_rules_file COMMAND bash ${RADIO_FORM_TESTS}/radio_rules_file.sh TIMEOUT 120)
# The volume slider against Wine's mixer, and without one (reads the screen).
sv_add_test(radio_volume_tests SOURCES ${RADIO_FORM_TESTS}/radio_volume_test.cpp LIBS SonvixRadio uidriver TIMEOUT 60)
set_tests_properties(radio_volume_tests PROPERTIES RESOURCE_LOCK desktop_input)
