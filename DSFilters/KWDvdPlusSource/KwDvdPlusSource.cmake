# The DVD source filter: framework, demultiplexer and filter (a static library that the
# module, its tests and the benchmark link), and the module KWDvdPlusSource.ax.
add_library(KwDvdPlusSourceCore STATIC
    ${CMAKE_CURRENT_LIST_DIR}/BaseSource.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BaseSourcePin.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MPEG2Parser.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KwDvdPlusSource.cpp)
target_include_directories(KwDvdPlusSourceCore PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(KwDvdPlusSourceCore PUBLIC DvdNav filtersupport dshowbase KwFilterContracts)

dshow_filter_module(KWDvdPlusSource SOURCES ${CMAKE_CURRENT_LIST_DIR}/KwDvdPlusSourceModule.cpp
                    LIBS KwDvdPlusSourceCore)

# Capture program for the comparison tests and the throughput measurement.
add_executable(DvdCapture ${CMAKE_CURRENT_LIST_DIR}/tests/DvdCapture.cpp)
target_include_directories(DvdCapture PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(DvdCapture PRIVATE dshowbase KwFilterContracts)
add_dependencies(DvdCapture KWDvdPlusSource KVR9LPCMDecoder)

# Streams and sample times against ffmpeg/ffprobe on authored DVD folders.
sv_add_script_test(dvdsource_ffmpeg
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/tests/compare_with_ffmpeg.py ${CMAKE_BINARY_DIR}/dvdsource_work
    TIMEOUT 400)
sv_add_script_test(dvdsource_lpcm_ffmpeg
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/tests/compare_with_ffmpeg.py ${CMAKE_BINARY_DIR}/dvdsource_lpcm_work lpcm
    TIMEOUT 400)
sv_add_script_test(dvdsource_chapters
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/tests/compare_chapters.py ${CMAKE_BINARY_DIR}/dvdsource_chapters_work
    TIMEOUT 400)
# The authored folders come from the fixture step below (the LPCM ones the script makes).
set_tests_properties(dvdsource_ffmpeg dvdsource_chapters PROPERTIES FIXTURES_REQUIRED dvdsource_fx)
sv_add_script_test(dvdsource_regsvr COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/tests/regsvr_test.sh TIMEOUT 200)

# Behaviour tests under Wine (fixtures authored by a setup test).
add_test(NAME dvdsource_fixtures
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/tests/make_dvd_fixtures.sh ${CMAKE_BINARY_DIR}/dvdsource_fx)
set_tests_properties(dvdsource_fixtures PROPERTIES FIXTURES_SETUP dvdsource_fx TIMEOUT 200)
sv_add_test(dvdsource_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/DvdSourceTests.cpp
    LIBS KwDvdPlusSourceCore KwLpcmCore psapi TIMEOUT 300)
target_include_directories(dvdsource_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests)
add_dependencies(dvdsource_tests KWDvdPlusSource KVR9LPCMDecoder)
set_tests_properties(dvdsource_tests PROPERTIES FIXTURES_REQUIRED dvdsource_fx)

# Benchmark of the demultiplexer alone (run by tests/bench_dvdsource.sh, not a test).
add_executable(DvdDemuxBench ${CMAKE_CURRENT_LIST_DIR}/tests/DvdDemuxBench.cpp)
target_link_libraries(DvdDemuxBench PRIVATE KwDvdPlusSourceCore)
