#!/usr/bin/env bash
# Runs the progress dialog's real job and reads the ISO it wrote with isoinfo and xorriso:
# volume id and the files of the tree.
#   kwf_progress_dialog_iso.sh <kwf_progress_dialog_tests.exe>
set -euo pipefail
exe=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kwf-progress-iso.XXXXXX")
trap 'rm -rf "$work"' EXIT
iso=$work/job.iso
KWF_PROGRESS_ISO="Z:${iso//\//\\}" "$root/scripts/wine-run.sh" "$exe" \
  --gtest_filter=DialogJob.ModelessJobWritesTheImageAndEndsAtHundredPercent --gtest_brief=1

fail() { echo "FAIL: $*" >&2; exit 1; }
[ -s "$iso" ] || fail "no image copied"
info=$(isoinfo -d -i "$iso")
grep -qx 'Volume id: SONVIX_FORTSCHRITT' <<<"$info" || fail "volume id: $info"
files=$(xorriso -indev "$iso" -find / -type f 2>/dev/null | tr -d "'" | LC_ALL=C sort)
expected=$(printf '%s\n' "/daten/daten.bin" "/daten/lies mich.txt" | LC_ALL=C sort)
[ "$files" = "$expected" ] || fail "files: $files"
size=$(xorriso -indev "$iso" -find /daten/daten.bin -exec lsdl 2>/dev/null | awk '{print $5}')
[ "$size" = "3145728" ] || fail "size of daten.bin: $size"
echo "image ok: $(grep 'Volume id' <<<"$info"), files: $(echo $files)"
