#!/usr/bin/env bash
# Open to first paint of the file chooser and the folder chooser, each opened many times in
# a row beside a tree of 200,000 files directly below drive Z: (200 folders of 1,000 files,
# made once and kept for later runs). Prints the median and the worst opening per case.
#   scripts/bench/chooser-open.sh [opens]        (default 20)
# The tree's place: $SV_CHOOSER_TREE (default /sv-chooser-bench, so that Z:\ itself lists
# it). Needs a built tree (target kwf_chooser_bench) and a display (Xvfb is started when
# none works). The machine's load is printed before and after.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/env.sh"
source "$here/xvfb.sh"
tree=${SV_CHOOSER_TREE:-/sv-chooser-bench}
if [ ! -f "$tree/d199/f0999.wav" ]; then
  echo "making $tree: 200 folders of 1,000 files"
  python3 - "$tree" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(200):
    folder = os.path.join(root, "d%03d" % d)
    os.makedirs(folder, exist_ok=True)
    for f in range(1000):
        open(os.path.join(folder, "f%04d.wav" % f), "wb").close()
PY
fi
export WINEPREFIX=$SV_BUILD/wineprefix-chooser-bench
"$here/wine-prefix.sh" >/dev/null
wineserver -p </dev/null >/dev/null 2>&1 || true
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
wine "$SV_BUILD/bin/kwf_chooser_bench.exe" "$(winepath -w "$tree")" "${1:-20}"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
