# Disc library wrapper: only the header of the library's records is used at build time;
# Optavo.dll itself is loaded at run time.
target_link_libraries(KWF PUBLIC optavo_api)

# Every function of the library that the wrapper calls is exported by the disc stand-in.
sv_add_script_test(optavo_exports
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/optavo_exports_test.sh $<TARGET_FILE:Optavo>
            ${CMAKE_CURRENT_SOURCE_DIR}/OptavoWrap.h ${SV_BIN_DIR})
