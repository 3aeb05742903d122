# Source objects, controls, renderers and the media detector: the DVD source's contract
# (its interfaces and stream records) and their tests.
target_include_directories(DSLib PUBLIC ${CMAKE_SOURCE_DIR}/DSFilters/KWDvdPlusSource)
target_link_libraries(DSLib PUBLIC rpcrt4)

# ---- tests -----------------------------------------------------------------------------
set(DSLIB_MEDIA_DIR ${CMAKE_CURRENT_BINARY_DIR}/media_fixtures)
add_custom_command(OUTPUT ${DSLIB_MEDIA_DIR}/probe.txt
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/make_source_fixtures.sh ${DSLIB_MEDIA_DIR}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/make_source_fixtures.sh
  VERBATIM)
add_custom_target(dslib_media_fixtures DEPENDS ${DSLIB_MEDIA_DIR}/probe.txt)

# Stand-ins for outside source modules without a module here (registered by the tests).
dshow_filter_module(dslib_doubles SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/doubles/dslib_doubles.cpp
                    OUTPUT_NAME DSLibTestDoubles)

sv_add_test(dslib_source_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dslib_source_tests.cpp LIBS DSLib TIMEOUT 180)
target_compile_definitions(dslib_source_tests PRIVATE DSLIB_MEDIA_DIR="${DSLIB_MEDIA_DIR}")
add_dependencies(dslib_source_tests dslib_media_fixtures KwOggVorbisEncoder)

sv_add_test(dslib_controls_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dslib_controls_tests.cpp LIBS DSLib TIMEOUT 120)
target_compile_definitions(dslib_controls_tests PRIVATE DSLIB_MEDIA_DIR="${DSLIB_MEDIA_DIR}")
add_dependencies(dslib_controls_tests dslib_media_fixtures)

sv_add_test(dslib_renderer_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dslib_renderer_tests.cpp LIBS DSLib TIMEOUT 120)
target_compile_definitions(dslib_renderer_tests PRIVATE DSLIB_MEDIA_DIR="${DSLIB_MEDIA_DIR}")
add_dependencies(dslib_renderer_tests dslib_media_fixtures)
