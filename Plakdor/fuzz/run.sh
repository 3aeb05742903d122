#!/usr/bin/env bash
# Builds the label editor's readers natively with AddressSanitizer and
# UndefinedBehaviorSanitizer and fuzzes each for a fixed time:
#   run.sh [seconds per target, default 600] [build folder, default /tmp/plakdor-fuzz]
set -euo pipefail
secs=${1:-600}
here=$(cd "$(dirname "$0")" && pwd)
build=${2:-/tmp/plakdor-fuzz}
cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j4 >/dev/null
mkdir -p "$build/corpus-rtf" "$build/corpus-jpeg" "$build/corpus-pkd"
# Seeds: one closed RTF in two pieces; a small JPEG made by ImageMagick when it is there.
printf '\x06\x00\x00\x00{\\rtf1\x05\x00\x00\x00 a\\}}' >"$build/corpus-rtf/two"
if command -v convert >/dev/null; then
  convert -size 16x8 gradient:red-blue -quality 80 "$build/corpus-jpeg/rgb.jpg"
  convert -size 8x8 gradient:white-black -colorspace Gray "$build/corpus-jpeg/grey.jpg"
fi
# Label documents: the empty one and, when the codec is at hand, one of every object kind.
head -c 32 /dev/zero >"$build/corpus-pkd/empty"
python3 "$here/pkd_seed.py" "$build/corpus-pkd/rich" 2>/dev/null || true
targets=${PLAKDOR_FUZZ_TARGETS:-fuzz_rtfpieces fuzz_jpeg fuzz_pkd}
for t in $targets; do
  corpus=$build/corpus-jpeg
  [ "$t" = fuzz_rtfpieces ] && corpus=$build/corpus-rtf
  [ "$t" = fuzz_pkd ] && corpus=$build/corpus-pkd
  echo "== $t for ${secs}s"
  rc=0
  "$build/$t" "$corpus" -max_total_time="$secs" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/$t-" >"$build/$t.log" 2>&1 || rc=$?
  grep -E "^(#[0-9]+ +DONE|Done|stat::number_of_executed_units|SUMMARY|.*ERROR|.*crash)" "$build/$t.log" || true
  [ "$rc" -eq 0 ] || { echo "$t failed ($rc): see $build/$t.log" >&2; exit 1; }
done
echo "fuzzing found nothing"
