#!/usr/bin/env bash
# Runs a Windows program of this build under Wine:
#   wine-run.sh [--limit <seconds>] <program.exe> [arguments]
# Used by ctest for every test program; the prefix and the persistent wineserver are
# prepared by scripts/test.sh (or on first use here).
# A crash ends the program at once with Wine's crash report and backtrace in the output
# (the prefix has no crash dialog, see wine-prefix.sh). With SV_TEST_TIMEOUT (seconds,
# set by ctest from the test's time-out) a program that hangs is ended early enough before
# ctest would end the test (SV_TEST_DEADLINE, see env.sh) that its output so far and the
# report on where it hangs are still shown.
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
# the build's artifacts folder. All of it is done by the moment $2 (seconds since the epoch).
report_hang() {
  local exe end=$2 bin=$SV_BUILD/bin artifacts=$SV_BUILD/artifacts t
  exe=$(basename "$1")
  echo "wine-run: $exe still runs at its time-out; the desktop's windows:"
  # At most 10 s, and 20 s kept for the threads and the picture.
  t=$((end - $(date +%s) - 20))
  t=$((t > 10 ? 10 : t))
  [ -x "$bin/svdiag.exe" ] && [ $t -gt 0 ] && timeout $t wine "$bin/svdiag.exe" windows 2>/dev/null </dev/null
  echo "wine-run: the threads of $exe:"
  report_threads "$exe" $((end - 5))
  t=$((end - $(date +%s)))
  if command -v import >/dev/null && [ -n "${DISPLAY:-}" ] && [ $t -gt 0 ]; then
    mkdir -p "$artifacts"
    local shot="$artifacts/hang-${exe%.exe}-$(date +%H%M%S).png"
    timeout $t import -display "$DISPLAY" -window root "$shot" 2>/dev/null && echo "wine-run: screen saved as $shot"
  fi
}
# Where each thread of the program's processes waits, by the moment $2. Wine's debugger
# attaches to one process, walks the stacks of the threads listed for it and lets it go on.
# Only the program's own processes: "bt all" stops every process of the server in turn
# (Wine's services, the programs of the tests running beside), which on a busy machine takes
# longer than the report has before it comes to the program. A process whose stacks the
# debugger did not show (it could not attach, or did not get through in its time) is tried
# again while there is time.
report_threads() {
  local exe=$1 end=$2 listing pids pid tids out t shown=" " missing
  while :; do
    t=$((end - $(date +%s)))
    [ $t -ge 2 ] || break
    listing=$(timeout $t winedbg --command "info thread" 2>/dev/null </dev/null | tr -d '\r')
    if ! grep -q '^process' <<<"$listing"; then
      sleep 1
      continue
    fi
    # "<pid> <name>" lines, each followed by "\t<tid> <priority> ..." lines of its threads.
    pids=$(awk -v exe="$exe" '/^[0-9a-f]+ / && tolower(substr($0, index($0, " ") + 1)) == tolower(exe) { print $1 }' \
      <<<"$listing")
    [ -n "$pids" ] || { echo "wine-run: no process $exe is left"; return; }
    missing=
    for pid in $pids; do
      case $shown in *" $pid "*) continue ;; esac
      tids=$(awk -v p="$pid" '/^[0-9a-f]/ { process = $1 } /^\t/ && process == p { print $1 }' <<<"$listing")
      t=$((end - $(date +%s)))
      [ $t -ge 2 ] || { missing+=" $pid"; continue; }
      out=$(timeout $t winedbg --command "$(printf 'bt 0x%s\n' $tids)" "0x$pid" 2>/dev/null </dev/null | tr -d '\r')
      if ! grep -q '^Backtrace:' <<<"$out"; then
        missing+=" $pid"
        continue
      fi
      shown+="$pid "
      # Each "bt" prints "Backtrace:" and the frames, or one line why it could not.
      awk -v tids="$tids" -v pid="$pid" -v exe="$exe" '
        BEGIN { split(tids, tid, "\n") }
        /^Backtrace:/ { printf "\nBacktracing for thread %s in process %s (%s):\n", tid[++n], pid, exe; on = 1 }
        /^(Unknown thread id|Can.t suspend thread|Can.t get context)/ { ++n; print; on = 0; next }
        on' <<<"$out"
    done
    [ -n "$missing" ] || return
    sleep 1
  done
  echo "wine-run: the debugger showed no stacks${missing:+ of process$missing} within the report's time"
}
timed_out=0
# The report (the windows, the debugger, the picture) and the program's end take at most this
# long after the program's limit: a caller bounding its own wait adds this much to the limit.
REPORT_SECONDS=45
for attempt in 1 2 3; do
  if [ -n "$limit" ] || { [ -n "${SV_TEST_DEADLINE:-}" ] && [ "${SV_TEST_TIMEOUT:-0}" -gt 20 ]; }; then
    allowed=
    if [ -n "${SV_TEST_DEADLINE:-}" ] && [ "${SV_TEST_TIMEOUT:-0}" -gt 20 ]; then
      left=$((SV_TEST_DEADLINE - $(date +%s)))
      left=$((left > 3 ? left : 3))
      # The report's time comes off the program's (a third of what is left at most), so that
      # all ends before ctest's limit.
      allowed=$((left >= 3 * REPORT_SECONDS ? left - REPORT_SECONDS : left - left / 3))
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
      # The report ends 4 s before its time is up (the program's 2 s to go), and under ctest
      # 4 s before ctest ends the test (10 s after the deadline) at the latest.
      end=$(($(date +%s) + REPORT_SECONDS - 4))
      if [ -n "${SV_TEST_DEADLINE:-}" ] && [ $end -gt $((SV_TEST_DEADLINE + 6)) ]; then
        end=$((SV_TEST_DEADLINE + 6))
      fi
      report_hang "$1" $end >>"$out"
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
  # Wine could not start the program (see env.sh): it never ran, so it is started again.
  [ $rc != 0 ] && [ $timed_out = 0 ] && [ $attempt -lt 3 ] && sv_wine_not_started "$out" || break
  echo "wine-run: Wine could not start $(basename "$1"): $(tr -d '\r' <"$out" | tr '\n' ' ')- started again" >&2
done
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
