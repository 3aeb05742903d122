#!/usr/bin/env bash
# Benchmark: ISO image of a 2 GB tree written through the disc library wrapper (under Wine,
# OptavoIsoTool.exe from its start) next to `xorriso -as mkisofs -J` on the same tree and
# to dd writing as many bytes as the image, on the same disk. Whole processes in
# alternating pairs after a warm-up (scripts/bench/pairs.py); every command ends with the
# flush of its file to the disk (sync/fdatasync); the wineserver's processor time counts
# for the project. Figures: seconds, and MiB/s (1 MiB = 1,048,576 bytes).
#   iso_bench.sh [work folder = $SV_BUILD/iso-bench] [pairs = 3]
# The tree is deleted afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
source "$root/scripts/env.sh"
work=${1:-$SV_BUILD/iso-bench}
pairs=${2:-3}
rm -rf "$work"
mkdir -p "$work/tree/klein"
trap 'rm -rf "$work"' EXIT
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# 2 GB: 19 files of 100 MiB, 1 of 80 MiB, 2000 files of 8 KiB in 20 folders.
for i in $(seq -w 1 19); do head -c 104857600 /dev/urandom > "$work/tree/daten$i.bin"; done
head -c 83886080 /dev/urandom > "$work/tree/rest.bin"
for d in $(seq 1 20); do
  mkdir -p "$work/tree/klein/ordner$d"
  for f in $(seq 1 100); do head -c 8192 /dev/urandom > "$work/tree/klein/ordner$d/datei$f.dat"; done
done
sync
echo "tree: $(du -sb "$work/tree" | cut -f1) bytes"
wineserver -p 2>/dev/null || true
tool="$root/scripts/wine-run.sh '$SV_BUILD/bin/OptavoIsoTool.exe' '$(winpath "$work/tree")' '$(winpath "$work/a.iso")' BENCH >/dev/null && sync '$work/a.iso'"
"$root/scripts/wine-run.sh" "$SV_BUILD/bin/OptavoIsoTool.exe" "$(winpath "$work/tree")" "$(winpath "$work/a.iso")" BENCH >/dev/null
image=$(stat -c %s "$work/a.iso")
echo "image: $image bytes ($(python3 -c "print(f'{$image/1048576:.0f}')") MiB)"
clean="rm -f '$work/a.iso' '$work/b.iso' '$work/dd.bin'; sync"
echo "== against dd (same byte count, fdatasync)"
python3 "$root/scripts/bench/pairs.py" -n "$pairs" --before "$clean" \
  "OptavoIsoTool" "$tool" \
  "dd" "dd if=/dev/zero of='$work/dd.bin' bs=1M count=$(( (image + 1048575) / 1048576 )) conv=fdatasync status=none"
echo "== against xorriso"
python3 "$root/scripts/bench/pairs.py" -n "$pairs" --before "$clean" \
  "OptavoIsoTool" "$tool" \
  "xorriso -as mkisofs -J" "xorriso -as mkisofs -quiet -J -V BENCH -o '$work/b.iso' '$work/tree' 2>/dev/null && sync '$work/b.iso'"
echo "(rate = image bytes / wall time; a wall-time ratio below 1 means the project is faster)"
