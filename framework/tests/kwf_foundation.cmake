# Tests of the trace engine, registry access and shared memory.
add_executable(kwf_test_helper ${CMAKE_CURRENT_LIST_DIR}/kwf_test_helper.cpp ${CMAKE_CURRENT_LIST_DIR}/kwf_test_helper.rc)
target_link_libraries(kwf_test_helper PRIVATE KWF)

sv_add_test(kwf_trace_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_trace_test.cpp LIBS KWF TIMEOUT 120)
add_dependencies(kwf_trace_tests kwf_test_helper)
sv_add_test(kwf_registry_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_registry_test.cpp LIBS KWF TIMEOUT 120)
sv_add_test(kwf_sharedmem_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_sharedmem_test.cpp ${CMAKE_CURRENT_LIST_DIR}/kwf_font_test.cpp
    LIBS KWF TIMEOUT 120)
add_dependencies(kwf_sharedmem_tests kwf_test_helper Sonvix2)
sv_add_script_test(kwf_registry_check COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/kwf_registry_check.sh TIMEOUT 120)

# Benchmark (not a test): bin/kwf_trace_bench.exe prints the cost of trace calls.
add_executable(kwf_trace_bench ${CMAKE_CURRENT_LIST_DIR}/kwf_trace_bench.cpp)
target_link_libraries(kwf_trace_bench PRIVATE KWF)
