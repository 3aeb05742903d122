# The timeline control: its rules and owner protocol without a window, then the real
# window under real input.
sv_add_test(kwf_timeline_model_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_timeline_model_test.cpp
    LIBS KWF TIMEOUT 60)
