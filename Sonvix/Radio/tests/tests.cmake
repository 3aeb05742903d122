# Tests of the station list, stations and schedules.
set(RADIO_TESTS ${CMAKE_CURRENT_LIST_DIR})

sv_add_test(radio_list_tests SOURCES ${RADIO_TESTS}/radio_list_test.cpp ${RADIO_TESTS}/radio_callback_test.cpp
    LIBS SonvixRadio psapi TIMEOUT 120)

# Imports from loopback servers and the written file read by configparser (radio_files.sh).
add_executable(radio_import_tests ${RADIO_TESTS}/radio_import_test.cpp)
target_link_libraries(radio_import_tests PRIVATE SonvixRadio GTest::gtest_main)
sv_add_script_test(radio_files COMMAND bash ${RADIO_TESTS}/radio_files.sh TIMEOUT 240)

# Stations against icecast2 (radio_stations.sh checks the recordings afterwards).
add_executable(radio_station_tests ${RADIO_TESTS}/radio_station_test.cpp)
target_link_libraries(radio_station_tests PRIVATE SonvixRadio GTest::gtest_main)
add_dependencies(radio_station_tests KwHttpRadio)
sv_add_script_test(radio_stations COMMAND bash ${RADIO_TESTS}/radio_stations.sh TIMEOUT 480)

# The schedule record and its dialog (a real dialog under Xvfb, screenshots in artifacts/).
sv_add_test(radio_schedule_tests SOURCES ${RADIO_TESTS}/radio_schedule_test.cpp LIBS SonvixRadio uidriver TIMEOUT 120)
sv_desktop_tests(radio_schedule_tests)

# A radio module of another make beside the program (a private folder of its own).
set(RADIO_FAKE_DIR ${CMAKE_BINARY_DIR}/radio_fakemodule)
dshow_filter_module(radio_fakeradio SOURCES ${RADIO_TESTS}/fakeradio/radio_fakeradio.cpp OUTPUT_NAME KwHttpRadio)
target_include_directories(radio_fakeradio PRIVATE ${CMAKE_SOURCE_DIR}/DSFilters/KwHttpRadio/include)
set_target_properties(radio_fakeradio PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${RADIO_FAKE_DIR})
sv_add_test(radio_fakemodule_tests SOURCES ${RADIO_TESTS}/radio_fakemodule_test.cpp LIBS SonvixRadio uidriver TIMEOUT 120)
set_target_properties(radio_fakemodule_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${RADIO_FAKE_DIR})
add_dependencies(radio_fakemodule_tests radio_fakeradio)
sv_desktop_tests(radio_fakemodule_tests)

# Benchmark, run on demand: wine radio_list_bench.exe [stations] [runs].
add_executable(radio_list_bench ${RADIO_TESTS}/radio_list_bench.cpp)
target_link_libraries(radio_list_bench PRIVATE SonvixRadio)
