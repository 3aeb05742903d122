#!/usr/bin/env bash
# Builds the CD parsers natively with AddressSanitizer and UndefinedBehaviorSanitizer, runs
# their unit tests that way, then fuzzes them for a fixed time:
#   run.sh [seconds, default 60] [build folder, default /tmp/cdtoc-fuzz]
set -euo pipefail
secs=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
build=${2:-/tmp/cdtoc-fuzz}
cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j4 >/dev/null
echo "== unit tests (native, sanitizers)"
"$build/cdtoc_tests_native" --gtest_brief=1
mkdir -p "$build/corpus"
"$build/cdtoc_seeds" "$build/corpus"
echo "== fuzz_cdtoc for ${secs}s"
"$build/fuzz_cdtoc" "$build/corpus" -max_total_time="$secs" -max_len=70000 -rss_limit_mb=1024 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz_cdtoc-" 2>&1 |
  grep -E "^(#[0-9]+ +DONE|Done|stat::number_of_executed_units|SUMMARY|.*ERROR|.*crash)" || true
test "${PIPESTATUS[0]}" -eq 0
echo "fuzzing found nothing"
