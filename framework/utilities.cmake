# File tool, task framework and gzip unpacking: WinINet, zlib and the common dialogs.
target_link_libraries(KWF PUBLIC wininet z comdlg32)
