# Application base utilities: time-span texts, profile date-times, thread names, file tests,
# and the message-box table with its remembered answers.
sv_add_test(kwf_appbase_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_appbase_test.cpp LIBS KWF TIMEOUT 60)

# The message box on the real dialog, driven by messages from a second thread.
sv_add_test(kwf_msgbox_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_msgbox_test.cpp ${CMAKE_CURRENT_LIST_DIR}/kwf_app_test.rc
    LIBS KWF uidriver TIMEOUT 120)
target_include_directories(kwf_msgbox_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(kwf_msgbox_tests PROPERTIES RESOURCE_LOCK desktop_input)
