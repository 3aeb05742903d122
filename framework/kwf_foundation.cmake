# Trace engine, registry access and shared memory use these system libraries.
target_link_libraries(KWF PUBLIC psapi version shell32 advapi32 user32)
