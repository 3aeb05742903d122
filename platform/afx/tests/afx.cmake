# A CString handed to "..." would pass the object, not its text: make that a compile error
# everywhere the library is used.
target_compile_options(afx PUBLIC $<$<COMPILE_LANGUAGE:CXX>:-Werror=conditionally-supported>)

sv_add_test(afx_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/afx_string_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/afx_collections_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/afx_file_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/afx_profile_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/afx_test.rc
    LIBS afx)
