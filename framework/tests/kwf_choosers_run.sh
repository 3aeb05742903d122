#!/usr/bin/env bash
# Runs the chooser tests with a DVD-Video folder made by the DVD source's fixture script:
# a folder holding a link to its VIDEO_TS and a volume label file, the largest title set's
# bytes summed with stat (without the menu "_0.VOB" and the ".BUP" copies); afterwards the
# archived selection is checked with od.
#   kwf_choosers_run.sh <kwf_choosers_tests.exe>
set -euo pipefail
exe=$1
source "$SV_SOURCE_DIR/scripts/env.sh"
fixtures=$SV_BINARY_DIR/dvdsource_fx
bash "$SV_SOURCE_DIR/DSFilters/KWDvdPlusSource/tests/make_dvd_fixtures.sh" "$fixtures" >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/sv-choosers.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/dvd"
ln -s "$fixtures/ntsc/VIDEO_TS" "$work/dvd/VIDEO_TS"
printf 'SONVIX_DVD\n' >"$work/dvd/.windows-label"
largest=0
for n in $(seq -w 1 99); do
  files=$(ls "$fixtures/ntsc/VIDEO_TS/VTS_${n}_"* 2>/dev/null) || break
  sum=0
  for f in $files; do
    case "${f^^}" in *_0.VOB|*.BUP) continue ;; esac
    sum=$((sum + $(stat -c %s "$f")))
  done
  [ $sum -gt $largest ] && largest=$sum
done
echo "largest title set: $largest bytes"
export SV_DVD_ROOT=$(winepath -w "$work/dvd" 2>/dev/null)
export SV_DVD_TITLESET=$largest
export SV_ARCHIVE_OUT=$(winepath -w "$work/selection.bin" 2>/dev/null)
"$SV_SOURCE_DIR/scripts/wine-run.sh" "$exe" --gtest_brief=1
size=$(stat -c %s "$work/selection.bin")
bytes=$(od -An -tx1 "$work/selection.bin" | tr -s ' ')
[ "$size" = 4 ] || { echo "FAIL: the archived selection takes $size bytes, not 4"; exit 1; }
# drive D at 1,0,0,0: 0x01000000, little-endian
[ "$bytes" = " 00 00 00 01" ] || { echo "FAIL: archived selection bytes '$bytes'"; exit 1; }
echo "archived selection: 4 bytes,$bytes"
