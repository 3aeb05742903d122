#!/usr/bin/env bash
# Builds the Windows-free AVI core natively (benchmark; and a fuzz target with sanitizers
# when clang is there): build-native.sh <output folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
core="$here/../core"
out=${1:?output folder}
mkdir -p "$out"
srcs="$core/AVIOutputFile.cpp $core/AviErrors.cpp $core/AviFileIoPosix.cpp"
g++ -std=c++20 -O2 -Wall -I"$here/.." $srcs "$here/KwAviCoreBench.cpp" -o "$out/KwAviCoreBench"
if command -v clang++ >/dev/null; then
  clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I"$here/.." $srcs \
      "$core/Avi2AudioBlockSchedule.cpp" "$here/KwAviCoreFuzz.cpp" -o "$out/KwAviCoreFuzz" || \
      echo "fuzz target not built (clang without libFuzzer?)"
fi
echo "$out"
