#!/usr/bin/env bash
# Start of the main program to its shown main window, whole processes, under Wine with the
# wineserver already up: alternating pairs with Wine's notepad as yardstick, medians of the
# wall times and of the processor time (the started process's and the wineserver's) printed
# (sonvix_start_bench.exe does the timing inside the prefix).
#   scripts/bench/sonvix-start.sh [pairs]   (default 7)
# Needs a built tree (targets sonvix_start_bench, Sonvix2) and a display (Xvfb is started
# when none works). The machine's load is printed before and after: on a shared machine the
# figures are only comparable next to it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/env.sh"
source "$here/xvfb.sh"
# A prefix of its own with the audio components registered, as scripts/run.sh starts the
# program: without them the recorder, editor and conversion pages stop their set-up at the
# first component they cannot create, and the start measured is shorter than a user's.
export WINEPREFIX=$SV_BUILD/wineprefix-start
"$here/wine-prefix.sh" >/dev/null
wineserver -p </dev/null >/dev/null 2>&1 || true  # a server already up for the prefix is reused
wine_tool regsvr32 /s "$(winepath -w "$SV_BUILD/bin/kwvav.dll")" </dev/null >/dev/null 2>&1 ||
  echo "regsvr32 kwvav.dll failed: the pages that need it are measured without their set-up"
# The server of this prefix: its working folder is named after the prefix's device and inode.
tag=$(printf 'server-%x-%x' $(stat -c '%d %i' "$WINEPREFIX"))
server=
for pid in $(pgrep wineserver || true); do
  case $(readlink "/proc/$pid/cwd") in *"/$tag") server=$pid ;; esac
done
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
wine "$SV_BUILD/bin/sonvix_start_bench.exe" "${1:-7}" ${server:+"Z:\\proc\\$server\\stat"}
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
