# Tests of the framework utilities: path and time, file tool, safe file and gzip,
# task framework, window subclassing and placement.
set(_kwf_util_tests ${CMAKE_CURRENT_LIST_DIR})

sv_add_test(kwf_util_pathtime SOURCES ${_kwf_util_tests}/KWFPathTimeTest.cpp LIBS KWF TIMEOUT 120)
sv_add_test(kwf_util_filetool SOURCES ${_kwf_util_tests}/KWFFileToolTest.cpp LIBS KWF TIMEOUT 120)
sv_add_test(kwf_util_tasks SOURCES ${_kwf_util_tests}/KWFTaskManagerTest.cpp LIBS KWF TIMEOUT 120)
sv_add_test(kwf_util_windows SOURCES ${_kwf_util_tests}/KWFWindowUtilTest.cpp LIBS KWF TIMEOUT 120)

# A small program the script tests drive: time conversion, download, gunzip, placement,
# folder size.
add_executable(kwf_util_probe ${_kwf_util_tests}/KWFUtilProbe.cpp)
target_link_libraries(kwf_util_probe PRIVATE KWF)

sv_add_script_test(kwf_util_zoneinfo
    COMMAND python3 ${_kwf_util_tests}/check_zoneinfo.py $<TARGET_FILE:kwf_util_probe> TIMEOUT 120)
sv_add_script_test(kwf_util_download
    COMMAND bash ${_kwf_util_tests}/check_download.sh $<TARGET_FILE:kwf_util_probe> TIMEOUT 120)
sv_add_script_test(kwf_util_gunzip
    COMMAND bash ${_kwf_util_tests}/check_gunzip.sh $<TARGET_FILE:kwf_util_probe> TIMEOUT 120)
sv_add_script_test(kwf_util_placement
    COMMAND bash ${_kwf_util_tests}/check_placement.sh $<TARGET_FILE:kwf_util_probe> TIMEOUT 120)
sv_add_script_test(kwf_util_foldersize
    COMMAND bash ${_kwf_util_tests}/check_foldersize.sh $<TARGET_FILE:kwf_util_probe> TIMEOUT 120)
