#!/usr/bin/env bash
# Benchmark (run by hand): dd's sequential write rate against the AVI writer writing the
# same amount of large frames, on the same disk in the same run, in alternating rounds:
#   - the AVI core natively and as the Windows build under Wine (4 MiB frames), flushed;
#   - the whole writer path under Wine (streams, writer thread, 720x576 YUY2 frames with
#     audio), flushed with sync afterwards (its time includes Wine's start).
#   bench.sh [folder on the disk to test = build dir] [MiB = 4096] [rounds = 3]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
source "$root/scripts/env.sh"
dir=${1:-$SV_BUILD}
mib=${2:-4096}
rounds=${3:-3}
native="$SV_BUILD/aviwriter-native"
"$here/build-native.sh" "$native" >/dev/null
win() { echo "Z:${1//\//\\}"; }

files=("$dir/bench-dd.bin" "$dir/bench-native.avi" "$dir/bench-wine.avi" "$dir/bench-path.avi")
cleanup() { rm -f "${files[@]}"; }
trap cleanup EXIT
frames=$((mib * 1048576 / (720 * 576 * 2)))
for r in $(seq "$rounds"); do
  echo "== round $r"
  cleanup; sync
  echo -n "dd (4 MiB blocks, fdatasync): "
  dd if=/dev/zero of="$dir/bench-dd.bin" bs=4M count=$((mib / 4)) conv=fdatasync 2>&1 | tail -1
  cleanup; sync
  echo -n "AVI core, native: "
  "$native/KwAviCoreBench" "$dir/bench-native.avi" "$mib" 4096
  cleanup; sync
  echo -n "AVI core, Windows build under Wine: "
  "$root/scripts/wine-run.sh" "$SV_BUILD/bin/KwAviCoreBench.exe" "$(win "$dir/bench-wine.avi")" "$mib" 4096
  cleanup; sync
  echo -n "writer path under Wine ($frames frames 720x576 + audio): "
  t0=$(date +%s.%N)
  "$root/scripts/wine-run.sh" "$SV_BUILD/bin/KwAviWriteTool.exe" synth "$(win "$dir/bench-path.avi")" 720 576 "$frames" --audio | tr '\n' ' '
  sync "$dir/bench-path.avi"
  t1=$(date +%s.%N)
  size=$(stat -c %s "$dir/bench-path.avi")
  python3 -c "import sys; s=float(sys.argv[2])-float(sys.argv[1]); print('| with start and sync: %.2f s, %.1f MB/s' % (s, int(sys.argv[3])/s/1e6))" "$t0" "$t1" "$size"
done
