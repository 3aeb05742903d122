#!/usr/bin/env bash
# Start of the label editor to its shown main window, whole processes, under Wine with the
# wineserver already up: alternating pairs with the smallest windowed program as yardstick,
# medians printed (plakdor_start_bench.exe does the timing inside the prefix).
#   scripts/bench/plakdor-start.sh [pairs]
# Needs a built tree (targets plakdor_start_bench, Plakdor) and a display (Xvfb is started
# when none works). The machine's load is printed before and after: on a shared machine the
# figures are only comparable next to it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/env.sh"
source "$here/xvfb.sh"
"$here/wine-prefix.sh" >/dev/null
wineserver -p </dev/null >/dev/null 2>&1 || true  # a server already up for the prefix is reused
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
wine "$SV_BUILD/bin/plakdor_start_bench.exe" "${1:-9}"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
