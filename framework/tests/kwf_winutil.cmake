# Window utilities (ellipsis, recreate with style, child tooltips, shifting children).
sv_add_test(kwf_winutil_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_winutil_test.cpp LIBS KWF TIMEOUT 60)
