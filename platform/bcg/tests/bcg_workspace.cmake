sv_add_test(bcg_workspace_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bcg_workspace_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/bcg_workspace_test.rc
    LIBS bcg)
