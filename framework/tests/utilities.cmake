# Tests of the framework utilities: path and time, file tool, safe file and gzip,
# task framework, window subclassing and placement.
set(_kwf_util_tests ${CMAKE_CURRENT_LIST_DIR})

sv_add_test(kwf_util_pathtime SOURCES ${_kwf_util_tests}/KWFPathTimeTest.cpp LIBS KWF TIMEOUT 120)
