# Fuzz targets of the label editor's readers (stored RTF pieces, JPEG decoding, the label
# document's layout, the label templates): built natively (clang, libFuzzer and sanitizers)
# by scripts/fuzz.sh from fuzz/CMakeLists.txt, not by the cross build.
