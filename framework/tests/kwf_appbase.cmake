# Application base utilities: time-span texts, profile date-times, thread names, file tests,
# and the message-box table with its remembered answers.
sv_add_test(kwf_appbase_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_appbase_test.cpp LIBS KWF TIMEOUT 60)
