#!/usr/bin/env bash
# Builds the file-drag block parsers natively with AddressSanitizer and
# UndefinedBehaviorSanitizer and fuzzes them for a fixed time:
#   run.sh [seconds, default 60] [build folder, default /tmp/kwf-dropfiles-fuzz]
set -euo pipefail
secs=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
build=${2:-/tmp/kwf-dropfiles-fuzz}
cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j4 >/dev/null
mkdir -p "$build/corpus"
# Seeds: a two-name list and an extra block.
printf '\x14\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00C:\\a.wav\x00C:\\b\x00\x00' >"$build/corpus/list"
printf '\x03\x00\x00\x00abc' >"$build/corpus/extra"
echo "== fuzz_dropfiles for ${secs}s"
"$build/fuzz_dropfiles" "$build/corpus" -max_total_time="$secs" -max_len=4096 -rss_limit_mb=1024 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz_dropfiles-" 2>&1 |
  grep -E "^(#[0-9]+ +DONE|Done|stat::number_of_executed_units|SUMMARY|.*ERROR|.*crash)" || true
test "${PIPESTATUS[0]}" -eq 0
echo "fuzzing found nothing"
