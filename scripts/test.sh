#!/usr/bin/env bash
# Sets up, builds and runs every test. Extra arguments go to ctest (e.g. -R trace).
set -euo pipefail
here=$(dirname "$0")
"$here/setup.sh"
"$here/build.sh"
source "$here/env.sh"
"$here/wine-prefix.sh"
source "$here/xvfb.sh"
wineserver -p        # one persistent wineserver for the whole run
trap 'wineserver -k 2>/dev/null; [ -n "${SV_XVFB_PID:-}" ] && kill $SV_XVFB_PID 2>/dev/null; true' EXIT
cd "$SV_BUILD"
ctest --output-on-failure -j"$(nproc)" "$@"
