# Sourced first by the radio test scripts:
#   source radio_script_env.sh <work folder name> [subfolder ...]
# Sets up the build's environment and Wine prefix (and a display when SV_RADIO_XVFB=1),
# makes a fresh work folder below the build tree with log/ and the subfolders and enters it,
# and gives: winpath (a Linux path as Wine sees it), fail (counts in `failures`), the array
# `pids` of background processes ended on exit, and the loopback helpers of icecast.sh
# (free_port, wait_port, start_icecast).
set -u
export SV_BUILD=${SV_BINARY_DIR:?}
source "${SV_SOURCE_DIR:?}/scripts/env.sh"
[ -f "$WINEPREFIX/system.reg" ] || "$SV_ROOT/scripts/wine-prefix.sh" >&2
if [ "${SV_RADIO_XVFB:-0}" = 1 ]; then
  source "$SV_ROOT/scripts/xvfb.sh" >/dev/null 2>&1 || true
fi
work="$SV_BINARY_DIR/${1:?work folder name}"
shift
rm -rf "$work"
mkdir -p "$work/log"
for sub in "$@"; do mkdir -p "$work/$sub"; done
cd "$work"
winpath() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  if [ -n "${SV_XVFB_PID:-}" ]; then kill "$SV_XVFB_PID" 2>/dev/null; fi
}
trap cleanup EXIT
source "$SV_SOURCE_DIR/scripts/testlib/icecast.sh"
export WINEDEBUG=-all
