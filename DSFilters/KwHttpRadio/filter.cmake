# Network radio source filter module KwHttpRadio.ax: the HTTP/ICY reader, the filter and
# its output pin; the reader's protocol tests and the loopback station tests.
set(_radio_reader_sources src/HttpReader.cpp)
add_library(KwHttpRadioReader STATIC ${_radio_reader_sources})
target_link_libraries(KwHttpRadioReader PUBLIC KwHttpRadioCore filtersupport wininet)

dshow_filter_module(KwHttpRadio SOURCES src/KwHttpRadioFilter.cpp LIBS KwHttpRadioReader)

sv_add_test(KwHttpRadio_reader_protocol_tests SOURCES tests/reader_protocol_test.cpp LIBS KwHttpRadioReader)

# Run by reader_station.sh, which starts the stations first.
add_executable(KwHttpRadio_station_tests tests/reader_station_test.cpp tests/reader_rates_test.cpp)
target_link_libraries(KwHttpRadio_station_tests PRIVATE dshowbase strmiids psapi GTest::gtest_main)
target_include_directories(KwHttpRadio_station_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/include)
add_dependencies(KwHttpRadio_station_tests KwHttpRadio)
sv_add_script_test(KwHttpRadio_station
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/reader_station.sh TIMEOUT 400)

# Benchmark of the reader's data path (run by hand: tools/reader_bench.sh).
add_executable(KwHttpRadioReaderBench tools/reader_bench.cpp)
target_link_libraries(KwHttpRadioReaderBench PRIVATE KwHttpRadioReader dshowbase psapi)
target_include_directories(KwHttpRadioReaderBench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tools)
