# Trace engine, registry access, shared memory and fonts use these system libraries.
target_link_libraries(KWF PUBLIC psapi version shell32 advapi32 user32 gdi32 gdiplus)
