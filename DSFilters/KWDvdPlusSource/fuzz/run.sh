#!/usr/bin/env bash
# Builds the navigation library natively with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs the unit tests that way, then fuzzes the parsers
# and a whole open for a fixed time each:
#   run.sh [seconds per fuzzer, default 60] [build folder, default /tmp/dvdnav-fuzz]
set -euo pipefail
secs=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
build=${2:-/tmp/dvdnav-fuzz}
cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j4 >/dev/null
echo "== unit tests (native, sanitizers)"
"$build/dvdnav_tests_native" --gtest_brief=1

# Seeds: hand-made files plus the navigation files of authored folders.
fixtures="$build/fixtures"
bash "$here/../tests/make_dvd_fixtures.sh" "$fixtures" >/dev/null 2>&1 || true
extra=()
for d in "$fixtures"/*/VIDEO_TS; do
  for v in "$d"/VTS_*_0.IFO; do [ -f "$v" ] && extra+=("$d/VIDEO_TS.IFO" "$v"); done
done
mkdir -p "$build/corpus_parse" "$build/corpus_open"
"$build/dvdnav_seeds" "$build/corpus_parse" "$build/corpus_open" "${extra[@]}"

# A small quarantine so the peak memory figures show what the code itself holds.
# The open fuzzer writes its files below this folder (on a RAM disk when there is one).
work=$(mktemp -d "$( [ -d /dev/shm ] && echo /dev/shm || echo /tmp )/dvdnav-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
export DVDNAV_FUZZ_DIR=$work
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16:detect_leaks=1}
for t in fuzz_ifo_parse fuzz_dvd_open; do
  echo "== $t for ${secs}s"
  corpus=$build/corpus_${t#fuzz_}
  corpus=${corpus/corpus_ifo_parse/corpus_parse}
  corpus=${corpus/corpus_dvd_open/corpus_open}
  "$build/$t" "$corpus" -max_total_time="$secs" -max_len=65536 -rss_limit_mb=1024 \
      -malloc_limit_mb=256 -print_final_stats=1 -artifact_prefix="$build/$t-" 2>&1 |
    grep -E "^(#[0-9]+ +DONE|Done|stat::|==[0-9]+==|SUMMARY|.*ERROR|.*crash|.*leak)" || true
  test "${PIPESTATUS[0]}" -eq 0
done
echo "fuzzing found nothing"
