# The disc job on the disc library's virtual drives, in the test process (error injection).
sv_add_test(burn_task_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/burn_task_test.cpp LIBS SonvixCore TIMEOUT 180)
target_include_directories(burn_task_tests PRIVATE ${CMAKE_SOURCE_DIR}/framework/tests)
add_dependencies(burn_task_tests Optavo)
# The pages in the real program, by real input, against virtual drives: burn_program.sh makes
# the files and the drives, runs burn_program_tests and reads the discs and images afterwards.
add_executable(burn_program_tests ${CMAKE_CURRENT_LIST_DIR}/burn_program_test.cpp)
target_link_libraries(burn_program_tests PRIVATE svrun_lib uidriver user32 advapi32 GTest::gtest_main)
target_include_directories(burn_program_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/.. ${CMAKE_SOURCE_DIR}/Sonvix/tests)
add_dependencies(burn_program_tests Sonvix2 Optavo)
sv_add_script_test(burn_program COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/burn_program.sh TIMEOUT 900)
sv_desktop_tests(burn_program)
# Benchmark, run on demand (not a test): burn_bench.sh times burn_bench.exe's jobs beside xorriso.
add_executable(burn_bench ${CMAKE_CURRENT_LIST_DIR}/burn_bench.cpp)
target_link_libraries(burn_bench PRIVATE svrun_lib uidriver user32 advapi32 GTest::gtest_main)
target_include_directories(burn_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/.. ${CMAKE_SOURCE_DIR}/Sonvix/tests)
add_dependencies(burn_bench Sonvix2 Optavo)
