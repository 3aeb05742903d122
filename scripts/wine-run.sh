#!/usr/bin/env bash
# Runs a Windows program of this build under Wine: wine-run.sh <program.exe> [arguments]
# Used by ctest for every test program; the prefix and the persistent wineserver are
# prepared by scripts/test.sh (or on first use here).
source "$(dirname "$0")/env.sh"
[ -f "$WINEPREFIX/system.reg" ] || "$SV_ROOT/scripts/wine-prefix.sh" >&2
# Wine's helper processes (services, explorer) inherit the standard handles and may
# outlive the program: give them a file, not the caller's pipe, and pass it on after.
out=$(mktemp "${TMPDIR:-/tmp}/sv-wine.XXXXXX")
trap 'rm -f "$out"' EXIT
wine "$@" >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
exit $rc
