# Resizeable dialogs and form views stand on the UI kit's dialog class.
target_link_libraries(KWF PUBLIC bcg comctl32)
