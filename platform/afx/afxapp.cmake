# A windows program on the layer's application object has no WinMain of its own: the
# layer's (src/winmain.cpp) is taken from the library. A program with its own keeps it
# (its object defines the symbol before the library is searched).
target_link_options(afx INTERFACE "$<$<BOOL:$<TARGET_PROPERTY:WIN32_EXECUTABLE>>:LINKER:-u,WinMain>")
