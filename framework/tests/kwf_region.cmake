# Window regions from key-coloured bitmaps (GDI+).
sv_add_test(kwf_region_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_region_test.cpp LIBS KWF TIMEOUT 60)
