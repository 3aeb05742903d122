#!/usr/bin/env bash
# Benchmark of the writer filter (run by hand): uncompressed 720x576 YUY2 video through
# Wine's filter graph manager into the filter (the test packet source makes the frames),
# beside the AVI core writing the same frames (KwAviCoreBench, Windows build under Wine)
# and dd, on the same disk, in alternating rounds. Each rate includes finalising the file
# and flushing it to the disk. The filter path should reach at least half the core's rate.
#   bench_filter.sh [folder on the disk to test = build dir] [frames = 2000] [rounds = 3]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
source "$root/scripts/env.sh"
dir=${1:-$SV_BUILD}
frames=${2:-2000}
rounds=${3:-3}
win() { echo "Z:${1//\//\\}"; }
frame=$((720 * 576 * 2))
mib=$((frames * frame / 1048576))

files=("$dir/bench-dd.bin" "$dir/bench-core.avi" "$dir/bench-filter.avi")
cleanup() { rm -f "${files[@]}"; }
trap cleanup EXIT
rate() { sed -n 's/.*[ =]\([0-9.]*\) MB\/s.*/\1/p' | tail -1; }
core_all=() filter_all=()
for r in $(seq "$rounds"); do
  echo "== round $r ($frames frames of 720x576 YUY2, $mib MiB)"
  cleanup; sync
  echo -n "dd (4 MiB blocks, fdatasync): "
  dd if=/dev/zero of="$dir/bench-dd.bin" bs=4M count=$((mib / 4)) conv=fdatasync 2>&1 | tail -1
  cleanup; sync
  out=$("$root/scripts/wine-run.sh" "$SV_BUILD/bin/KwAviCoreBench.exe" "$(win "$dir/bench-core.avi")" "$mib" 810)
  echo "AVI core under Wine: $out"
  core_all+=("$(rate <<<"$out")")
  cleanup; sync
  out=$("$root/scripts/wine-run.sh" "$SV_BUILD/bin/KwAviWriterGraphTool.exe" synthetic "720x576x$frames" \
        "$(win "$dir/bench-filter.avi")" | grep '^bench')
  echo "filter in Wine's graph: $out"
  filter_all+=("$(rate <<<"$out")")
done
python3 - "${core_all[*]}" "${filter_all[*]}" <<'PY'
import statistics, sys
core = [float(x) for x in sys.argv[1].split()]
filt = [float(x) for x in sys.argv[2].split()]
c, f = statistics.median(core), statistics.median(filt)
print('median: core %.1f MB/s, filter %.1f MB/s, ratio %.2f (target >= 0.50): %s'
      % (c, f, f / c, 'met' if f / c >= 0.5 else 'NOT met'))
PY
