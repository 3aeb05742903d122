# The AC-3 and MPEG video decoder modules behind the DVD source: the capture program and the
# comparisons with ffmpeg's decodes of the DVD fixtures.
add_executable(DvdDecodeCapture ${CMAKE_CURRENT_LIST_DIR}/DvdDecodeCapture.cpp)
target_include_directories(DvdDecodeCapture PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/..
                           ${CMAKE_SOURCE_DIR}/platform/filters/mpegvideodecoder)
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
