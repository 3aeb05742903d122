# Source objects, controls, renderers and the media detector: the DVD source's contract
# (its interfaces and stream records) and their tests.
target_include_directories(DSLib PUBLIC ${CMAKE_SOURCE_DIR}/DSFilters/KWDvdPlusSource)
