# The application links the kit and the framework (the visual manager of the suite).
target_link_libraries(Plakdor PRIVATE KWF bcg shell32)
# Sections aligned to pages in the file too: Wine then maps the image instead of reading it
# whole, so the debug information (most of the file) costs nothing at start.
target_link_options(Plakdor PRIVATE -Wl,--file-alignment=0x1000)
