#!/usr/bin/env bash
# Sets up, builds and runs every test. Extra arguments go to ctest (e.g. -R trace).
set -euo pipefail
here=$(dirname "$0")
start=$(date +%s)
"$here/setup.sh"
"$here/build.sh"
source "$here/env.sh"

# One persistent wineserver for the whole run. A server already up for this prefix is
# either another test run's (its process id is in the run file below and it still runs:
# reuse the server and leave it running) or a leftover of an interrupted run (end it,
# then start a fresh one).
mkdir -p "$SV_BUILD"
runfile=$SV_BUILD/.test-run.pid
other=$(cat "$runfile" 2>/dev/null || true)
own_server=0
input_desktop=0
cleanup() {
  [ $own_server = 1 ] && { wineserver -k 2>/dev/null; rm -f "$runfile"; }
  [ $input_desktop = 1 ] && WINEPREFIX=$input_prefix wineserver -k 2>/dev/null
  [ -n "${SV_XVFB_PID:-}" ] && kill "$SV_XVFB_PID" 2>/dev/null
  [ -n "${SV_INPUT_XVFB_PID:-}" ] && kill "$SV_INPUT_XVFB_PID" 2>/dev/null
  true
}
trap cleanup EXIT
if [ -z "$other" ] || [ "$other" = $$ ] || ! grep -qs test.sh "/proc/$other/cmdline"; then
  echo $$ >"$runfile"
  if [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null; then
    wineserver -w 2>/dev/null || true
    echo "test: ended the wineserver left running for $WINEPREFIX"
  fi
  "$here/wine-prefix.sh"
  wineserver -w        # the short-lived server of the prefix set-up, if any
  wineserver -p
  own_server=1
  # The desktop of the tests that show windows or send real input (sv_desktop_tests):
  # a prefix and an X display of their own, so tests running beside them cannot take the
  # front window, the mouse or the keys from them. A run that reuses another run's server
  # leaves it out: those tests then share the one desktop.
  input_prefix=$SV_BUILD/wineprefix-input
  if WINEPREFIX=$input_prefix wineserver -k 2>/dev/null; then WINEPREFIX=$input_prefix wineserver -w 2>/dev/null || true; fi
  WINEPREFIX=$input_prefix "$here/wine-prefix.sh"
  WINEPREFIX=$input_prefix wineserver -w
  WINEPREFIX=$input_prefix wineserver -p
  input_desktop=1
else
  echo "test: test run $other is using $SV_BUILD; reusing its wineserver"
  "$here/wine-prefix.sh"
fi
source "$here/xvfb.sh"
trap cleanup EXIT
if [ $input_desktop = 1 ]; then
  sv_xvfb
  SV_INPUT_XVFB_PID=$sv_xvfb_pid
  export SV_INPUT_DISPLAY=:$sv_xvfb_display
fi

# Wine's parts the tests stand on: stop early, naming the package, when one does not work.
if ! probe=$("$here/wine-run.sh" "$SV_BUILD/bin/svdiag.exe" probe | tr -d '\r'); then
  grep '^probe .* missing' <<<"$probe" | head -1 | sed 's/^probe /test: Wine part not working: /' >&2
  grep -q '^probe .* missing' <<<"$probe" || echo "test: svdiag probe failed: $probe" >&2
  exit 1
fi
echo "test: set-up and build took $(( $(date +%s) - start ))s; running the tests"
cd "$SV_BUILD"
ctest --output-on-failure -j"$(nproc)" "$@"
