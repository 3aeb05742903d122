#!/usr/bin/env bash
# Runs a Windows program of this build under Wine: wine-run.sh <program.exe> [arguments]
# Used by ctest for every test program; the prefix and the persistent wineserver are
# prepared by scripts/test.sh (or on first use here).
# A crash ends the program at once with Wine's crash report and backtrace in the output
# (the prefix has no crash dialog, see wine-prefix.sh). With SV_TEST_TIMEOUT (seconds,
# set by ctest from the test's time-out) a program that hangs is ended a little before
# ctest would end the test (SV_TEST_DEADLINE, see env.sh), so its output so far is still shown.
source "$(dirname "$0")/env.sh"
"$SV_ROOT/scripts/wine-prefix.sh" >&2
# Wine's helper processes (services, explorer) inherit the standard handles and may
# outlive the program: give them a file, not the caller's pipe, and pass it on after.
out=$(mktemp "${TMPDIR:-/tmp}/sv-wine.XXXXXX")
trap 'rm -f "$out"' EXIT
limit=()
if [ -n "${SV_TEST_DEADLINE:-}" ] && [ "${SV_TEST_TIMEOUT:-0}" -gt 20 ]; then
  left=$((SV_TEST_DEADLINE - $(date +%s)))
  limit=(timeout --kill-after=5 $((left > 1 ? left : 1)))
fi
"${limit[@]}" wine "$@" >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
# Wine's debugger ends a crashed program with exit code 0: a crash report is a failure.
if [ $rc = 0 ] && grep -q '^wine: Unhandled ' "$out"; then
  echo "wine-run: $(basename "$1") crashed (report above)"
  rc=134
fi
if [ ${#limit[@]} -gt 0 ] && { [ $rc = 124 ] || [ $rc = 137 ]; }; then
  echo "wine-run: $(basename "$1") did not end within ${limit[2]}s and was stopped"
fi
exit $rc
