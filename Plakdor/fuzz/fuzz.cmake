# Fuzz targets of the label editor's readers (stored RTF pieces, JPEG decoding, the
# label document's layout): built
# natively (clang, libFuzzer and sanitizers) by fuzz/run.sh from fuzz/CMakeLists.txt, not by
# the cross build.
