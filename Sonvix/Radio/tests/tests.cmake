# Tests of the station list, stations and schedules.
set(RADIO_TESTS ${CMAKE_CURRENT_LIST_DIR})

sv_add_test(radio_list_tests SOURCES ${RADIO_TESTS}/radio_list_test.cpp LIBS SonvixRadio psapi TIMEOUT 120)
