# Dialogs and controls of the layer on real windows (Wine under Xvfb): the file dialog
# in both styles, spin and date-time controls, window tool tips and control extras.
sv_add_test(afx_ui_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/afx_ui_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/afx_ui_dialog_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/afx_ui_test.rc
    LIBS afx
    TIMEOUT 180)
target_include_directories(afx_ui_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
set_target_properties(afx_ui_tests PROPERTIES WIN32_EXECUTABLE OFF)
# The tool-tip test moves the mouse cursor.
sv_desktop_tests(afx_ui_tests)
# The same under real input from the UI test driver.
sv_add_test(afx_ui_input_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/afx_ui_input_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/afx_ui_test.rc
    LIBS afx uidriver
    TIMEOUT 180)
target_include_directories(afx_ui_input_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
set_target_properties(afx_ui_input_tests PROPERTIES WIN32_EXECUTABLE OFF)
sv_desktop_tests(afx_ui_input_tests)
