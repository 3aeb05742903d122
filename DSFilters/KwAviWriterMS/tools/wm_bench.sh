#!/usr/bin/env bash
# Benchmark of the Windows Media writer (run by hand): large uncompressed 720x576 YUY2 frames
# (the test packet source makes them) passed through unchanged in output mode 3 into an ASF
# file by the stand-in run time, in Wine's filter graph manager, beside dd on the same disk,
# in alternating rounds. Both rates include closing the file and flushing it to the disk. Target: the writer reaches at
# least half of dd's sequential rate.
#   wm_bench.sh [folder on the disk to test = build dir] [frames = 2000] [rounds = 3]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
source "$root/scripts/env.sh"
dir=${1:-$SV_BUILD}
frames=${2:-2000}
rounds=${3:-3}
win() { echo "Z:${1//\//\\}"; }
mib=$((frames * 720 * 576 * 2 / 1048576))
files=("$dir/wmbench-dd.bin" "$dir/wmbench.asf")
cleanup() { rm -f "${files[@]}"; }
trap cleanup EXIT
dd_all=() wm_all=()
for r in $(seq "$rounds"); do
  echo "== round $r ($frames frames of 720x576 YUY2, $mib MiB)"
  cleanup; sync
  out=$(dd if=/dev/zero of="$dir/wmbench-dd.bin" bs=4M count=$((mib / 4)) conv=fdatasync 2>&1 | tail -1)
  echo "dd (4 MiB blocks, fdatasync): $out"
  dd_all+=("$(python3 -c 'import re,sys; m=re.search(r"([0-9.,]+) ([kMG])B/s", sys.argv[1]); v=float(m.group(1).replace(",", ".")); print(v*{"k":1e-3,"M":1,"G":1e3}[m.group(2)])' "$out")")
  cleanup; sync
  out=$("$root/scripts/wine-run.sh" "$SV_BUILD/bin/KwWmWriterGraphTool.exe" 3 synthetic "720x576x$frames" \
        "$(win "$dir/wmbench.asf")" video=YUY2 | grep '^bench')
  sync
  echo "mode 3 pass-through in Wine's graph: $out"
  wm_all+=("$(sed -n 's/.*rate=\([0-9.]*\) MB\/s.*/\1/p' <<<"$out")")
done
python3 - "${dd_all[*]}" "${wm_all[*]}" <<'PY'
import statistics, sys
dd = [float(x) for x in sys.argv[1].split()]
wm = [float(x) for x in sys.argv[2].split()]
d, w = statistics.median(dd), statistics.median(wm)
print('median: dd %.1f MB/s, ASF writer %.1f MB/s, ratio %.2f (target >= 0.50): %s'
      % (d, w, w / d, 'met' if w / d >= 0.5 else 'NOT met'))
PY
