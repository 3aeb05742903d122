# Internet files go through WinINet.
target_link_libraries(afx PUBLIC wininet)
