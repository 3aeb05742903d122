# Disc library wrapper: unit tests under Wine, an ISO writing tool (used by the image test
# and the benchmark) and the image test with outside ISO tools.
add_executable(OptavoIsoTool ${CMAKE_CURRENT_LIST_DIR}/optavo_isotool.cpp)
target_link_libraries(OptavoIsoTool PRIVATE KWF)
add_dependencies(OptavoIsoTool Optavo)

sv_add_test(optavo_wrap_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/optavo_wrap_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/optavo_probe_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/optavo_tree_test.cpp
    LIBS KWF)
add_dependencies(optavo_wrap_tests Optavo)

sv_add_script_test(optavo_iso_image
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/optavo_iso_test.sh $<TARGET_FILE:OptavoIsoTool>)
