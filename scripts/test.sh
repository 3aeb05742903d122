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
# The input desktops (see sv_desktop_tests): as many as the build's resource spec names.
desktops=$(grep -o '"id"' "$SV_BUILD/desktops.json" 2>/dev/null | wc -l)
[ "$desktops" -ge 1 ] || desktops=1
input_prefixes=()
input_xvfb_pids=()
cleanup() {
  [ $own_server = 1 ] && { wineserver -k 2>/dev/null; rm -f "$runfile"; }
  for p in "${input_prefixes[@]}"; do WINEPREFIX=$p wineserver -k 2>/dev/null; done
  [ -n "${SV_XVFB_PID:-}" ] && kill "$SV_XVFB_PID" 2>/dev/null
  for p in "${input_xvfb_pids[@]}"; do kill "$p" 2>/dev/null; done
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
  # The desktops of the tests that show windows or send real input (sv_desktop_tests):
  # each a prefix and an X display of its own, so tests running beside them cannot take
  # the front window, the mouse or the keys from them. A run that reuses another run's
  # server leaves them out: those tests then share the one desktop.
  for ((i = 0; i < desktops; i++)); do
    input_prefixes+=("$(sv_input_prefix $i)")
  done
  pids=()
  for p in "${input_prefixes[@]}"; do
    (
      export WINEPREFIX=$p
      if wineserver -k 2>/dev/null; then wineserver -w 2>/dev/null || true; fi
      "$here/wine-prefix.sh"
      wineserver -w
      wineserver -p
    ) &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p"; done
  spec=$SV_BUILD/desktops.json
else
  echo "test: test run $other is using $SV_BUILD; reusing its wineserver"
  "$here/wine-prefix.sh"
  spec=$SV_BUILD/desktops-shared.json
  echo '{"version": {"major": 1, "minor": 0}, "local": [{"desktops": [{"id": "0", "slots": 1}]}]}' >"$spec"
fi
source "$here/xvfb.sh"
trap cleanup EXIT
if [ ${#input_prefixes[@]} -gt 0 ]; then
  SV_INPUT_DISPLAYS=
  for p in "${input_prefixes[@]}"; do
    sv_xvfb
    input_xvfb_pids+=("$sv_xvfb_pid")
    SV_INPUT_DISPLAYS+="${SV_INPUT_DISPLAYS:+ }:$sv_xvfb_display"
  done
  export SV_INPUT_DISPLAYS
fi

# Each prefix's desktop stays up for the whole run, on its own display (see "svdiag hold");
# the servers' end in cleanup ends the holders. A run that shares another run's server shares
# its holder too.
if [ $own_server = 1 ]; then
  WINEPREFIX=$WINEPREFIX wine "$SV_BUILD/bin/svdiag.exe" hold </dev/null >/dev/null 2>&1 &
  displays=(${SV_INPUT_DISPLAYS:-})
  for i in "${!input_prefixes[@]}"; do
    WINEPREFIX=${input_prefixes[$i]} DISPLAY=${displays[$i]} wine "$SV_BUILD/bin/svdiag.exe" hold \
      </dev/null >/dev/null 2>&1 &
  done
fi

# Wine's parts the tests stand on: stop early, naming the package, when one does not work.
if ! probe=$("$here/wine-run.sh" "$SV_BUILD/bin/svdiag.exe" probe | tr -d '\r'); then
  grep '^probe .* missing' <<<"$probe" | head -1 | sed 's/^probe /test: Wine part not working: /' >&2
  grep -q '^probe .* missing' <<<"$probe" || echo "test: svdiag probe failed: $probe" >&2
  exit 1
fi
echo "test: set-up and build took $(( $(date +%s) - start ))s; running the tests"
cd "$SV_BUILD"
ctest --output-on-failure -j"$(nproc)" --resource-spec-file "$spec" "$@"
