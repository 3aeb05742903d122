# OLE part of the layer: interface maps, data transfer, and the control container with
# the system's browser control hosted in a real dialog; drags under the real mouse.
sv_add_test(afx_ole_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/afx_ole_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/afx_ole_container_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/afx_ole_drag_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/afx_ole_test.rc
    LIBS afx uidriver
    TIMEOUT 180)
target_include_directories(afx_ole_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
set_target_properties(afx_ole_tests PROPERTIES WIN32_EXECUTABLE OFF)
# The container test types into the hosted control.
sv_desktop_tests(afx_ole_tests)
