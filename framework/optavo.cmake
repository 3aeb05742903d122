# Disc library wrapper: only the header of the library's records is used at build time;
# Optavo.dll itself is loaded at run time.
target_link_libraries(KWF PUBLIC optavo_api)
