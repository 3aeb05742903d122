# KwVavMedia.dll: the audio components' decoding through the media library, for the files
# their own readers leave (contract in platform/vav/include/VavMediaReader.h). The components'
# server loads it from the program's folder at first use, so it is built whenever the server is.
add_library(KwVavMedia SHARED ${CMAKE_CURRENT_LIST_DIR}/VavMediaModule.cpp)
set_target_properties(KwVavMedia PROPERTIES PREFIX "" OUTPUT_NAME KwVavMedia)
target_link_libraries(KwVavMedia PRIVATE DSLib vavformat)
add_dependencies(kwvav KwVavMedia)

# The format object through COM: sources of every kind the media library opens decoded into
# blocks, writing through the encoder and writer modules, and the layout converter.
sv_add_test(vav_format_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/vav_format_test.cpp
    LIBS vavapi vavpcm DSLib ole32 oleaut32 uuid
    TIMEOUT 240)
target_include_directories(vav_format_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform/vav/tests ${CMAKE_SOURCE_DIR}/medialib/tests)
target_compile_definitions(vav_format_tests PRIVATE DSLIB_MEDIA_DIR="${CMAKE_BINARY_DIR}/medialib/media_fixtures")
add_dependencies(vav_format_tests kwvav KwVavMedia KwVavPcm KwMp3Encoder KwOggVorbisEncoder KwAudioWriter dslib_media_fixtures)
set_tests_properties(vav_format_tests PROPERTIES RESOURCE_LOCK "vav_registration;ogg_module_registration")
