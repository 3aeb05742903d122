# The copy page in the real program, by real input, against virtual drives: copy_program.sh
# makes the discs and the drives, runs copy_program_tests and compares the copies afterwards.
add_executable(copy_program_tests ${CMAKE_CURRENT_LIST_DIR}/copy_program_test.cpp)
target_link_libraries(copy_program_tests PRIVATE svrun_lib uidriver user32 advapi32 GTest::gtest_main)
target_include_directories(copy_program_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/.. ${CMAKE_SOURCE_DIR}/Sonvix/Burn/tests
    ${CMAKE_SOURCE_DIR}/Sonvix/Burn ${CMAKE_SOURCE_DIR}/Sonvix/tests)
add_dependencies(copy_program_tests Sonvix2 Optavo CopyEngine)
sv_add_script_test(copy_program COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/copy_program.sh TIMEOUT 600)
sv_desktop_tests(copy_program)
# Benchmark, run on demand (not a test): copy_bench.sh times copy_bench.exe's copies beside cp.
add_executable(copy_bench ${CMAKE_CURRENT_LIST_DIR}/copy_bench.cpp)
target_link_libraries(copy_bench PRIVATE svrun_lib uidriver user32 advapi32 GTest::gtest_main)
target_include_directories(copy_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/.. ${CMAKE_SOURCE_DIR}/Sonvix/Burn/tests
    ${CMAKE_SOURCE_DIR}/Sonvix/Burn ${CMAKE_SOURCE_DIR}/Sonvix/tests)
add_dependencies(copy_bench Sonvix2 Optavo CopyEngine)
