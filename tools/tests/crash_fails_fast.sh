#!/usr/bin/env bash
# A crashing test program fails within seconds, with Wine's crash report (the exception
# and a backtrace naming the crashing function) in its output, instead of waiting in a
# debugger until the test time-out.
set -u
limit=60
start=$(date +%s)
out=$(timeout $limit "$SV_SOURCE_DIR/scripts/wine-run.sh" "$SV_BIN_DIR/crash_fixture.exe" 2>&1)
rc=$?
out=$(tr -d '\r' <<<"$out")
took=$(( $(date +%s) - start ))
fail=0
[ "$rc" != 124 ] || { echo "FAIL: the crashing program still ran after ${limit}s"; fail=1; }
[ "$rc" != 0 ] || { echo "FAIL: a crash reported exit code 0"; fail=1; }
[ "$took" -le 30 ] || { echo "FAIL: the crash took ${took}s to be reported"; fail=1; }
grep -q 'crash_fixture: about to crash' <<<"$out" || { echo "FAIL: the program's own output is lost"; fail=1; }
grep -qi 'unhandled' <<<"$out" || { echo "FAIL: no crash report (exception) in the output"; fail=1; }
grep -qi 'backtrace' <<<"$out" || { echo "FAIL: no backtrace in the output"; fail=1; }
grep -q 'writeThroughNull' <<<"$out" || { echo "FAIL: the backtrace does not name the crashing function"; fail=1; }
echo "crash reported after ${took}s, exit code $rc"
[ $fail = 0 ] || echo "$out"
exit $fail
