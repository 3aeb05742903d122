# Benchmark program (run by tests/bench_decoders.sh, not a test).
add_executable(DecoderBench ${CMAKE_CURRENT_LIST_DIR}/DecoderBench.cpp ${CMAKE_CURRENT_LIST_DIR}/../PictureConvert.cpp
               ${CMAKE_SOURCE_DIR}/platform/filters/ac3decoder/Ac3Stream.cpp)
target_include_directories(DecoderBench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/.. ${CMAKE_SOURCE_DIR}/platform/filters/ac3decoder)
target_compile_options(DecoderBench PRIVATE -O2)
target_link_libraries(DecoderBench PRIVATE mpeg2 a52)
