# Fuzz targets of the label editor's readers (stored RTF pieces, JPEG decoding, the label
# document's layout, the label templates): built natively (clang, libFuzzer and sanitizers)
# by scripts/fuzz.sh from fuzz/CMakeLists.txt, not by the cross build.
# The cross build makes the program that takes the layout fuzzer's documents through the
# real load under Wine (replay_pkd.sh runs it after fuzz_pkd).
add_executable(plakdor_pkd_replay ${CMAKE_CURRENT_LIST_DIR}/pkd_replay_test.cpp)
target_include_directories(plakdor_pkd_replay PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests)
target_link_libraries(plakdor_pkd_replay PRIVATE plakdor_doc GTest::gtest_main)
