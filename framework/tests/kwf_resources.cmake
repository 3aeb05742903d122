# The framework's resources and the picture script: pictures decoded against ImageMagick's
# pixels, strings and the cursor as a linking program sees them (kwf_pictures_check.sh).
add_executable(kwf_resource_tests ${CMAKE_CURRENT_LIST_DIR}/kwf_resource_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kwf_pictures_test.rc)
target_include_directories(kwf_resource_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kwf_resource_tests PRIVATE KWF GTest::gtest_main)
sv_add_script_test(kwf_resources
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/kwf_pictures_check.sh $<TARGET_FILE:kwf_resource_tests> TIMEOUT 300)
