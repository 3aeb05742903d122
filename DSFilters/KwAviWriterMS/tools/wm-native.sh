#!/usr/bin/env bash
# Builds the Windows Media writer's fuzz target natively with sanitizers (the MPEG-4 header
# rearrangement, outside input): wm-native.sh <output folder>; run it with a time limit, e.g.
#   <output folder>/KwWmRearrangeFuzz -max_total_time=60
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?output folder}
mkdir -p "$out"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I"$here/.." "$here/../core/Mpeg4Rearrange.cpp" \
    "$here/KwWmRearrangeFuzz.cpp" -o "$out/KwWmRearrangeFuzz"
echo "$out/KwWmRearrangeFuzz"
