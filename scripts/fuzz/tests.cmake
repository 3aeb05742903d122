# The fuzz targets in the test run: "fuzz_build" builds them natively (scripts/fuzz.sh), then
# every target runs briefly from its committed seeds (a parser fault that the seeds' near
# neighbours reach fails the run), and the fuzzed parsers' unit tests run under the sanitizers.
# The long runs are scripts/fuzz.sh by hand.
set(SV_FUZZ_SECONDS 20 CACHE STRING "seconds each fuzz target runs in the test run")
set(_fuzz ${CMAKE_SOURCE_DIR}/scripts/fuzz.sh)
add_test(NAME fuzz_build COMMAND bash ${_fuzz} --build-only)
sv_hang_guard(_guard 1200)
set_tests_properties(fuzz_build PROPERTIES TIMEOUT ${_guard} FIXTURES_SETUP fuzz_build LABELS fuzz
    ENVIRONMENT "SV_BUILD=${CMAKE_BINARY_DIR}")
add_test(NAME fuzz_native_tests COMMAND bash ${_fuzz} --no-build --native-tests)
sv_hang_guard(_guard 600)
set_tests_properties(fuzz_native_tests PROPERTIES TIMEOUT ${_guard} FIXTURES_REQUIRED fuzz_build LABELS fuzz
    ENVIRONMENT "SV_BUILD=${CMAKE_BINARY_DIR}")
# The targets, as the fuzz projects name them.
file(GLOB _fuzz_projects CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/*/fuzz/CMakeLists.txt
     ${CMAKE_SOURCE_DIR}/*/*/fuzz/CMakeLists.txt ${CMAKE_SOURCE_DIR}/*/*/*/fuzz/CMakeLists.txt)
foreach(list ${_fuzz_projects})
  file(STRINGS ${list} _lines REGEX "^[ \t]*sv_fuzz_target\\([A-Za-z0-9_]+")
  foreach(line ${_lines})
    string(REGEX REPLACE "^[ \t]*sv_fuzz_target\\(([A-Za-z0-9_]+).*" "\\1" name "${line}")
    add_test(NAME ${name} COMMAND bash ${_fuzz} --no-build -t ${SV_FUZZ_SECONDS} ${name})
    sv_hang_guard(_guard 600)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${_guard} FIXTURES_REQUIRED fuzz_build LABELS fuzz
        ENVIRONMENT "SV_BUILD=${CMAKE_BINARY_DIR}")
  endforeach()
endforeach()
