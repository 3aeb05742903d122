#!/usr/bin/env bash
# Builds the update file scan natively with AddressSanitizer and UndefinedBehaviorSanitizer
# and fuzzes it for a fixed time:
#   run.sh [seconds, default 300] [build folder, default /tmp/update-fuzz]
set -euo pipefail
secs=${1:-300}
here=$(cd "$(dirname "$0")" && pwd)
build=${2:-/tmp/update-fuzz}
cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j4 >/dev/null
mkdir -p "$build/corpus"
printf '[sonvix_2_1031];2.0.0.1;http://dl.example.com/a;\r\n' > "$build/corpus/current"
printf '[sonvix_2_1031];2.0.0.2;http://dl.example.com/neu;\r\n' > "$build/corpus/newer"
printf '[sonvix_2_1033];2.0.0.2;https://dl.example.com/en' > "$build/corpus/other"
echo "== fuzz_update for ${secs}s"
"$build/fuzz_update" "$build/corpus" -max_total_time="$secs" -max_len=8192 -rss_limit_mb=1024 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz_update-" 2>&1 |
  grep -E "^(#[0-9]+ +DONE|Done|stat::number_of_executed_units|SUMMARY|.*ERROR|.*crash)" || true
test "${PIPESTATUS[0]}" -eq 0
echo "fuzzing found nothing"
