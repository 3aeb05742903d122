# The audio components through COM: registration, slot tables, pictures drawn into a
# memory DC, in place in a host window with events.
sv_add_test(vav_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/vav_test.cpp ${CMAKE_CURRENT_LIST_DIR}/vav_picture_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/vav_host_test.cpp
    LIBS vavapi vavfrequency user32 gdi32 advapi32 ole32 oleaut32 uuid
    TIMEOUT 120)
target_include_directories(vav_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
add_dependencies(vav_tests kwvav)

# Benchmark (run on demand, not a test).
add_executable(vav_bench ${CMAKE_CURRENT_LIST_DIR}/vav_bench.cpp)
target_include_directories(vav_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vav_bench PRIVATE GTest::gtest vavapi user32 gdi32 ole32 oleaut32 uuid)
add_dependencies(vav_bench kwvav)

# In the program's own control container.
sv_add_test(vav_container_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/vav_container_test.cpp
    LIBS vavapi afx
    TIMEOUT 120)
target_include_directories(vav_container_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
set_target_properties(vav_container_tests PROPERTIES WIN32_EXECUTABLE OFF)
add_dependencies(vav_container_tests kwvav)
# The registration test unregisters the server for a moment.
set_tests_properties(vav_tests vav_container_tests PROPERTIES RESOURCE_LOCK vav_registration)

# The recorder object capturing real sound (vav_recorder.sh starts a PulseAudio server with
# a fed source).
add_executable(vav_recorder_tests ${CMAKE_CURRENT_LIST_DIR}/vav_recorder_test.cpp)
target_include_directories(vav_recorder_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vav_recorder_tests PRIVATE GTest::gtest_main vavapi winmm ole32 oleaut32 uuid)
add_dependencies(vav_recorder_tests kwvav)
sv_add_script_test(vav_recorder COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/vav_recorder.sh $<TARGET_FILE:vav_recorder_tests>
    TIMEOUT 180)
set_tests_properties(vav_recorder PROPERTIES RESOURCE_LOCK "vav_registration")

# The editor control on files made by sox, checked against sox's effects and ffprobe.
add_executable(vav_editor_tests ${CMAKE_CURRENT_LIST_DIR}/vav_editor_test.cpp)
target_include_directories(vav_editor_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vav_editor_tests PRIVATE GTest::gtest_main vavapi user32 ole32 oleaut32 uuid)
add_dependencies(vav_editor_tests kwvav KwVavPcm KwMp3Encoder KwOggVorbisEncoder KwAudioWriter)
sv_add_script_test(vav_editor COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/vav_editor.sh $<TARGET_FILE:vav_editor_tests>
    TIMEOUT 240)
set_tests_properties(vav_editor PROPERTIES RESOURCE_LOCK "vav_registration;ogg_module_registration")
# Its benchmark (run on demand with edit_bench.sh, not a test).
add_executable(edit_bench ${CMAKE_CURRENT_LIST_DIR}/edit_bench.cpp)
target_link_libraries(edit_bench PRIVATE vavapi ole32 oleaut32 uuid)
add_dependencies(edit_bench kwvav)

# The readers on whole, cut-off and damaged MP3, Ogg Vorbis and WAV files made by vav_readers.sh,
# against what mpg123 and oggdec decode of them.
add_executable(vav_reader_tests ${CMAKE_CURRENT_LIST_DIR}/vav_reader_test.cpp)
target_include_directories(vav_reader_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vav_reader_tests PRIVATE GTest::gtest_main vavapi ole32 oleaut32 uuid)
add_dependencies(vav_reader_tests kwvav KwVavPcm)
sv_add_script_test(vav_readers COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/vav_readers.sh $<TARGET_FILE:vav_reader_tests>
    TIMEOUT 180)
set_tests_properties(vav_readers PROPERTIES RESOURCE_LOCK "vav_registration;ogg_module_registration")
