# GDI+ helpers, resource bitmaps and double-buffered painting on real windows.
sv_add_test(kwf_gdiplus_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kwf_gdiplus_test.cpp ${CMAKE_CURRENT_LIST_DIR}/kwf_pictures_test.rc
    LIBS KWF psapi shlwapi TIMEOUT 120)
target_include_directories(kwf_gdiplus_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
# It reads painted pixels back from the screen: no other window may cover its windows.
sv_desktop_tests(kwf_gdiplus_tests)
