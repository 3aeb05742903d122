#!/usr/bin/env bash
# Runs a Windows program of this build under Wine:
#   wine-run.sh [--limit <seconds>] <program.exe> [arguments]
# Used by ctest for every test program; the prefix and the persistent wineserver are
# prepared by scripts/test.sh (or on first use here).
# A crash ends the program at once with Wine's crash report and backtrace in the output
# (the prefix has no crash dialog, see wine-prefix.sh). With SV_TEST_TIMEOUT (seconds,
# set by ctest from the test's time-out) a program that hangs is ended a little before
# ctest would end the test (SV_TEST_DEADLINE, see env.sh), so its output so far is still shown.
# --limit gives the program a time of its own (a script that runs many programs gives each
# one): a program still running then is ended the same way, with its hang report. A caller
# that also bounds its wait leaves REPORT_SECONDS (below) on top of the limit for the report.
limit=
if [ "${1:-}" = --limit ]; then
  limit=${2:?--limit needs seconds}
  shift 2
fi
source "$(dirname "$0")/env.sh"
"$SV_ROOT/scripts/wine-prefix.sh" >&2
# Wine's helper processes (services, explorer) inherit the standard handles and may
# outlive the program: give them a file, not the caller's pipe, and pass it on after.
out=$(mktemp "${TMPDIR:-/tmp}/sv-wine.XXXXXX")
trap 'rm -f "$out"' EXIT
# What a program shows when it hangs: the desktop's windows (the box it waits on), the
# backtraces of its threads and, where ImageMagick is installed, a picture of the screen in
# the build's artifacts folder.
report_hang() {
  local bin=$SV_BUILD/bin artifacts=$SV_BUILD/artifacts
  echo "wine-run: $(basename "$1") still runs at its time-out; the desktop's windows:"
  [ -x "$bin/svdiag.exe" ] && timeout 4 wine "$bin/svdiag.exe" windows 2>/dev/null </dev/null
  # Where each of its threads waits (Wine's debugger looks and lets it go on).
  echo "wine-run: the threads of $(basename "$1"):"
  timeout 30 winedbg --command "bt all" 2>/dev/null </dev/null | tr -d '\r' |
    awk -v exe="$(basename "$1")" '/^Backtracing for thread/ { keep = index(tolower($0), tolower(exe)) > 0 } keep && !/^0x[0-9a-f]+ ntdll/'
  if command -v import >/dev/null && [ -n "${DISPLAY:-}" ]; then
    mkdir -p "$artifacts"
    local shot="$artifacts/hang-$(basename "$1" .exe)-$(date +%H%M%S).png"
    timeout 3 import -display "$DISPLAY" -window root "$shot" 2>/dev/null && echo "wine-run: screen saved as $shot"
  fi
}
timed_out=0
# The report takes up to 37 s (the windows, the debugger, the picture) and the program 2 s more
# to go: a caller bounding its own wait adds this much to the limit.
REPORT_SECONDS=45
if [ -n "$limit" ] || { [ -n "${SV_TEST_DEADLINE:-}" ] && [ "${SV_TEST_TIMEOUT:-0}" -gt 20 ]; }; then
  allowed=
  if [ -n "${SV_TEST_DEADLINE:-}" ] && [ "${SV_TEST_TIMEOUT:-0}" -gt 20 ]; then
    left=$((SV_TEST_DEADLINE - $(date +%s)))
    left=$((left > 1 ? left : 1))
    # The report's few seconds come off the program's time, so that all ends before ctest's limit.
    allowed=$((left > 20 ? left - 7 : left))
  fi
  if [ -n "$limit" ] && { [ -z "$allowed" ] || [ "$limit" -lt "$allowed" ]; }; then
    allowed=$limit
  fi
  wine "$@" >"$out" 2>&1 </dev/null &
  program=$!
  sleep $allowed &
  sleeper=$!
  ended=
  wait -n -p ended $program $sleeper
  rc=$?
  if [ "$ended" = "$program" ]; then
    kill $sleeper 2>/dev/null
  else
    timed_out=1
    report_hang "$1" >>"$out"
    kill -TERM $program 2>/dev/null
    { sleep 2; kill -KILL $program 2>/dev/null; } &
    wait $program
    rc=124
  fi
  wait 2>/dev/null   # the sleepers
else
  wine "$@" >"$out" 2>&1 </dev/null
  rc=$?
fi
cat "$out"
# Wine's debugger ends a crashed program with exit code 0: a crash report is a failure.
if [ $rc = 0 ] && grep -q '^wine: Unhandled ' "$out"; then
  echo "wine-run: $(basename "$1") crashed (report above)"
  rc=134
fi
if [ $timed_out = 1 ]; then
  echo "wine-run: $(basename "$1") did not end within ${allowed}s and was stopped"
fi
exit $rc
