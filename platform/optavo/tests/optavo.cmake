sv_add_script_test(optavo_exports
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/optavo_exports_test.sh $<TARGET_FILE:Optavo>
            ${CMAKE_SOURCE_DIR}/framework/OptavoWrap.h ${SV_BIN_DIR})
