# The application links the kit and the framework (the visual manager of the suite).
target_link_libraries(Plakdor PRIVATE KWF bcg shell32)
