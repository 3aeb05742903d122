#!/usr/bin/env bash
# Builds the sub-picture parser natively with sanitizers and fuzzes it for a fixed time:
#   run.sh [seconds, default 60] [build folder, default /tmp/subpicture-fuzz]
set -euo pipefail
secs=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
build=${2:-/tmp/subpicture-fuzz}
cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j4 >/dev/null
mkdir -p "$build/corpus"
"$build/fuzz_subpicture" -max_total_time="$secs" -max_len=4096 "$build/corpus"
