# Capture program and the comparisons with ffmpeg's decodes of the DVD fixtures.
add_executable(DvdDecodeCapture ${CMAKE_CURRENT_LIST_DIR}/DvdDecodeCapture.cpp)
target_include_directories(DvdDecodeCapture PRIVATE ${CMAKE_SOURCE_DIR}/DSFilters/KWDvdPlusSource/tests
                           ${CMAKE_SOURCE_DIR}/DSFilters/KWDvdPlusSource ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(DvdDecodeCapture PRIVATE dshowbase KwFilterContracts)
add_dependencies(DvdDecodeCapture KWDvdPlusSource KwAc3Decoder KwMpegVideoDecoder)

sv_add_script_test(kwdecoders_ffmpeg
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/compare_decoders.py ${CMAKE_BINARY_DIR}/kwdecoders_work
    TIMEOUT 900)
# The VMR-7 picture on the screen beside ffmpeg's last frame: reads the screen, so it holds the
# desktop; it compares against the PAL decode the checks above leave behind.
sv_add_script_test(kwdecoders_vmr_screen
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/compare_decoders.py ${CMAKE_BINARY_DIR}/kwdecoders_work screen
    TIMEOUT 300)
set_tests_properties(kwdecoders_ffmpeg PROPERTIES FIXTURES_SETUP kwdecoders_decodes FIXTURES_REQUIRED dvdsource_fx)
set_tests_properties(kwdecoders_vmr_screen PROPERTIES FIXTURES_REQUIRED kwdecoders_decodes)
sv_desktop_tests(kwdecoders_vmr_screen)

# The modules as the media library calls them (fixtures of the DVD source's tests).
sv_add_test(kwdecoders_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/DecoderModuleTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../Subpicture.cpp LIBS DSLib TIMEOUT 120)
target_include_directories(kwdecoders_tests PRIVATE ${CMAKE_SOURCE_DIR}/DSFilters/KWDvdPlusSource
                           ${CMAKE_CURRENT_LIST_DIR}/..)
add_dependencies(kwdecoders_tests KWDvdPlusSource KwAc3Decoder KwMpegVideoDecoder)
set_tests_properties(kwdecoders_tests PROPERTIES FIXTURES_REQUIRED dvdsource_fx)

# Benchmark program (run by tests/bench_decoders.sh, not a test).
add_executable(DecoderBench ${CMAKE_CURRENT_LIST_DIR}/DecoderBench.cpp ${CMAKE_CURRENT_LIST_DIR}/../PictureConvert.cpp
               ${CMAKE_SOURCE_DIR}/platform/filters/ac3decoder/Ac3Stream.cpp)
target_include_directories(DecoderBench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/.. ${CMAKE_SOURCE_DIR}/platform/filters/ac3decoder)
target_compile_options(DecoderBench PRIVATE -O2)
target_link_libraries(DecoderBench PRIVATE mpeg2 a52)
