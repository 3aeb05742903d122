# The timeline control: its rules and owner protocol without a window, then the real
# window under real input.
sv_add_test(kwf_timeline_model_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_timeline_model_test.cpp
    LIBS KWF TIMEOUT 60)
sv_add_test(kwf_timeline_gui_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_timeline_gui_test.cpp
    LIBS KWF uidriver comctl32 TIMEOUT 180)
# Real mouse and keys, cursors and pixels read from the screen.
set_tests_properties(kwf_timeline_gui_tests PROPERTIES RESOURCE_LOCK desktop_input)
