# DVD audio encoder and media comment: the headers of the filter modules they drive, and
# their tests.
target_include_directories(DSLib PUBLIC ${CMAKE_SOURCE_DIR}/DSFilters/KWDvdPlusSource)
