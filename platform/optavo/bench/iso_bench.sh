#!/usr/bin/env bash
# Benchmark: ISO image of a 2 GB tree written through the disc library wrapper (under Wine)
# next to `xorriso -as mkisofs` on the same tree, and the disk's sequential write speed.
#   iso_bench.sh [work folder]   (needs the build: build/bin/OptavoIsoTool.exe, Optavo.dll)
# Every figure includes the `sync` that puts the data on the disk. The data is deleted after.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
source "$root/scripts/env.sh"
work=${1:-$root/build/iso-bench}
rm -rf "$work"
mkdir -p "$work/tree/klein"
trap 'rm -rf "$work"' EXIT
winpath() { printf 'Z:%s' "${1//\//\\}"; }
now() { date +%s.%N; }
mbps() { python3 -c "print(f'{$1/1048576/($3-$2):.1f}')"; }

# 2 GB: 19 files of 100 MiB, 1 of 80 MiB, 2000 files of 8 KiB in 20 folders.
for i in $(seq -w 1 19); do head -c 104857600 /dev/urandom > "$work/tree/daten$i.bin"; done
head -c 83886080 /dev/urandom > "$work/tree/rest.bin"
for d in $(seq 1 20); do
  mkdir -p "$work/tree/klein/ordner$d"
  for f in $(seq 1 100); do head -c 8192 /dev/urandom > "$work/tree/klein/ordner$d/datei$f.dat"; done
done
sync
bytes=$(du -sb "$work/tree" | cut -f1)

t0=$(now); dd if=/dev/zero of="$work/dd.bin" bs=1M count=2048 conv=fdatasync status=none; t1=$(now)
rm -f "$work/dd.bin"; sync
disk=$(mbps $((2048*1048576)) "$t0" "$t1")

t0=$(now)
"$root/scripts/wine-run.sh" "$root/build/bin/OptavoIsoTool.exe" "$(winpath "$work/tree")" "$(winpath "$work/a.iso")" BENCH >/dev/null
sync; t1=$(now)
ours=$(mbps "$(stat -c %s "$work/a.iso")" "$t0" "$t1")
rm -f "$work/a.iso"; sync

t0=$(now)
xorriso -as mkisofs -quiet -J -V BENCH -o "$work/b.iso" "$work/tree" 2>/dev/null
sync; t1=$(now)
theirs=$(mbps "$(stat -c %s "$work/b.iso")" "$t0" "$t1")
rm -f "$work/b.iso"; sync

echo "tree: $bytes bytes"
echo "disk sequential write (dd, fdatasync): $disk MB/s"
echo "OptavoIsoTool (Wine, incl. start-up): $ours MB/s"
echo "xorriso -as mkisofs:                  $theirs MB/s"
python3 -c "print(f'ratio ours/xorriso: {$ours/$theirs:.2f}   ours/disk: {$ours/$disk:.2f}')"
