# Fuzz targets of the label editor's readers: built natively (clang, libFuzzer and
# sanitizers) by fuzz/build.sh, not by the cross build.
