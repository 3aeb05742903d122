# Tests of the DVD navigation library (DvdNav).
sv_add_test(dvdnav_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/DvdNavTests.cpp LIBS DvdNav TIMEOUT 300)

# A listing of a folder as the reader sees it, compared with lsdvd's.
add_executable(DvdNavDump ${CMAKE_CURRENT_LIST_DIR}/DvdNavDump.cpp)
target_link_libraries(DvdNavDump PRIVATE DvdNav)
sv_add_script_test(dvdnav_lsdvd
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/compare_with_lsdvd.py
            ${CMAKE_BINARY_DIR}/dvdsource_fx $<TARGET_FILE:DvdNavDump>
    TIMEOUT 300)
set_tests_properties(dvdnav_lsdvd PROPERTIES FIXTURES_REQUIRED dvdsource_fx)
