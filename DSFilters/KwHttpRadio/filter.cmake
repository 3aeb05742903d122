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
