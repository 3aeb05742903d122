# Drive and size choosers in a real dialog (profile, device changes, real keys, a mapped
# DVD folder); run by a script that makes the DVD fixture and checks the archive with od.
add_executable(kwf_choosers_tests ${CMAKE_CURRENT_LIST_DIR}/kwf_choosers_test.cpp ${CMAKE_CURRENT_LIST_DIR}/kwf_choosers.rc)
target_include_directories(kwf_choosers_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kwf_choosers_tests PRIVATE KWF uidriver GTest::gtest_main)
add_dependencies(kwf_choosers_tests Optavo)
sv_add_script_test(kwf_choosers
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/kwf_choosers_run.sh $<TARGET_FILE:kwf_choosers_tests> TIMEOUT 300)
set_tests_properties(kwf_choosers PROPERTIES RESOURCE_LOCK "wine_drive_letters" FIXTURES_REQUIRED dvdsource_fx)
sv_desktop_tests(kwf_choosers)
