# Data half of the layer: archives, dates, file search, internet files. The script
# tests compare with Python (archive writer, datetime, os.walk, an HTTP server).
sv_add_test(afx_data_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/afx_data_test.cpp
    LIBS afx psapi
    TIMEOUT 120)
add_executable(afx_data_probe ${CMAKE_CURRENT_LIST_DIR}/afx_data_probe.cpp)
target_link_libraries(afx_data_probe PRIVATE afx)
foreach(_part archive dates find url)
  sv_add_script_test(afx_data_${_part}
      COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/check_afx_data.py $<TARGET_FILE:afx_data_probe> ${_part}
      TIMEOUT 180)
endforeach()
