# Capture program and the comparisons with ffmpeg's decodes of the DVD fixtures.
add_executable(DvdDecodeCapture ${CMAKE_CURRENT_LIST_DIR}/DvdDecodeCapture.cpp)
target_include_directories(DvdDecodeCapture PRIVATE ${CMAKE_SOURCE_DIR}/DSFilters/KWDvdPlusSource/tests
                           ${CMAKE_SOURCE_DIR}/DSFilters/KWDvdPlusSource ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(DvdDecodeCapture PRIVATE dshowbase KwFilterContracts)
add_dependencies(DvdDecodeCapture KWDvdPlusSource KwAc3Decoder KwMpegVideoDecoder)

sv_add_script_test(kwdecoders_ffmpeg
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/compare_decoders.py ${CMAKE_BINARY_DIR}/kwdecoders_work
    TIMEOUT 600)
