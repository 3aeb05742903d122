# Network radio source filter module KwHttpRadio.ax: the HTTP/ICY reader, the filter and
# its output pin; the reader's protocol tests and the loopback station tests.
set(_radio_reader_sources src/HttpIcyProtocol.cpp src/HttpReader.cpp)
add_library(KwHttpRadioReader STATIC ${_radio_reader_sources})
target_link_libraries(KwHttpRadioReader PUBLIC KwHttpRadioCore filtersupport wininet)
if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/src/HttpFilesSaver.cpp)
  # Without the file savers in the tree the reader builds against a stand-in that writes nothing.
  target_include_directories(KwHttpRadioReader BEFORE PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/shim)
endif()

dshow_filter_module(KwHttpRadio SOURCES src/KwHttpRadioFilter.cpp LIBS KwHttpRadioReader)

sv_add_test(KwHttpRadio_reader_protocol_tests SOURCES tests/reader_protocol_test.cpp LIBS KwHttpRadioReader)

# Run by reader_station.sh, which starts the stations first.
add_executable(KwHttpRadio_station_tests tests/reader_station_test.cpp)
target_link_libraries(KwHttpRadio_station_tests PRIVATE dshowbase strmiids psapi GTest::gtest_main)
target_include_directories(KwHttpRadio_station_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/include)
add_dependencies(KwHttpRadio_station_tests KwHttpRadio)
sv_add_script_test(KwHttpRadio_station
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/reader_station.sh TIMEOUT 400)
