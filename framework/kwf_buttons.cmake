# Buttons and static bitmaps: TransparentBlt lives in msimg32.
target_link_libraries(KWF PUBLIC msimg32)
