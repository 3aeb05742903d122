#!/usr/bin/env bash
# Builds the station list reader and writer natively with AddressSanitizer and
# UndefinedBehaviorSanitizer and fuzzes them for a fixed time:
#   run.sh [seconds, default 600] [build folder, default /tmp/pls-fuzz]
set -euo pipefail
secs=${1:-600}
here=$(cd "$(dirname "$0")" && pwd)
build=${2:-/tmp/pls-fuzz}
cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j4 >/dev/null
mkdir -p "$build/corpus"
"$build/pls_seeds" "$build/corpus"
echo "== fuzz_pls for ${secs}s"
"$build/fuzz_pls" "$build/corpus" -max_total_time="$secs" -max_len=70000 -rss_limit_mb=1024 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz_pls-" 2>&1 |
  grep -E "^(#[0-9]+ +DONE|Done|stat::number_of_executed_units|SUMMARY|.*ERROR|.*crash)" || true
test "${PIPESTATUS[0]}" -eq 0
echo "fuzzing found nothing"
