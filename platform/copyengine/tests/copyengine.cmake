# The engine on the disc library's virtual drives; run by a script that makes the discs
# (xorriso, sox) and checks the copies with cmp, xorriso and sox.
add_executable(copyengine_tests ${CMAKE_CURRENT_LIST_DIR}/copyengine_test.cpp)
target_link_libraries(copyengine_tests PRIVATE copyengine_api user32 GTest::gtest_main)
add_dependencies(copyengine_tests CopyEngine Optavo)
sv_add_script_test(copyengine
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/copyengine_run.sh $<TARGET_FILE:copyengine_tests> TIMEOUT 300)
sv_desktop_tests(copyengine)
