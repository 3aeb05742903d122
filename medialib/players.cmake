# The players' segment list and its tests.
sv_add_test(dslib_segments_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dslib_segments_tests.cpp LIBS DSLib TIMEOUT 120)
target_compile_definitions(dslib_segments_tests PRIVATE DSLIB_MEDIA_DIR="${DSLIB_MEDIA_DIR}")
add_dependencies(dslib_segments_tests dslib_media_fixtures)
sv_add_test(dslib_unirecipe_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dslib_unirecipe_tests.cpp LIBS DSLib TIMEOUT 60)
sv_add_test(dslib_unisource_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dslib_unisource_tests.cpp LIBS DSLib TIMEOUT 120)
target_compile_definitions(dslib_unisource_tests PRIVATE DSLIB_MEDIA_DIR="${DSLIB_MEDIA_DIR}")
add_dependencies(dslib_unisource_tests dslib_media_fixtures)
