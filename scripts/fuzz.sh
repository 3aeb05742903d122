#!/usr/bin/env bash
# Builds every fuzz target natively (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer; scripts/fuzz/CMakeLists.txt) and runs each from its committed
# seeds for a fixed time, then reports per target the runs, the edges reached (from the
# seeds alone and at the end), the corpus and what was found.
#   fuzz.sh [-t seconds per target, default 60] [-j targets at once, default 1]
#           [--build-only | --no-build] [--native-tests] [target ...]
# Without targets every target runs. A target with a replay script then has its corpus and
# seeds taken through it (code the fuzzer cannot reach natively, run under Wine). --native-tests runs the fuzzed parsers' unit tests
# (built the same way) instead of fuzzing. Exit status 1 when a target found something
# (crash, leak, time-out, memory limit) or could not run; its inputs are kept in the run
# folder named in the report. Builds into $SV_FUZZ_BUILD (default <build tree>/fuzz).
set -euo pipefail
source "$(dirname "$0")/env.sh"
build=${SV_FUZZ_BUILD:-$SV_BUILD/fuzz}
secs=60 jobs=1 do_build=1 run=1 native=0
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    -t) secs=$2; shift ;;
    -j) jobs=$2; shift ;;
    --build-only) run=0 ;;
    --no-build) do_build=0 ;;
    --native-tests) native=1 ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "fuzz: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1") ;;
  esac
  shift
done

if [ $do_build = 1 ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$SV_ROOT/scripts/fuzz" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
          "${launcher[@]}" >/dev/null
  fi
  cmake --build "$build" -j"${SV_FUZZ_BUILD_JOBS:-4}" >"$build/build.log" 2>&1 ||
    { tail -40 "$build/build.log" >&2; echo "fuzz: the build failed (log: $build/build.log)" >&2; exit 1; }
fi
[ $run = 1 ] || exit 0
[ -f "$build/fuzz-targets.txt" ] || { echo "fuzz: nothing built in $build" >&2; exit 1; }

if [ $native = 1 ]; then
  failed=0
  while IFS='|' read -r name bin; do
    echo "== $name"
    "$bin" --gtest_brief=1 || failed=1
  done <"$build/native-tests.txt"
  exit $failed
fi

# The targets asked for, as manifest lines.
chosen=()
while IFS= read -r line; do
  name=${line%%|*}
  if [ ${#targets[@]} = 0 ]; then chosen+=("$line"); continue; fi
  for t in "${targets[@]}"; do [ "$t" = "$name" ] && chosen+=("$line"); done
done <"$build/fuzz-targets.txt"
for t in "${targets[@]}"; do
  grep -q "^$t|" "$build/fuzz-targets.txt" || { echo "fuzz: no target $t" >&2; exit 2; }
done

# One target: a fresh corpus folder (the committed seeds are only read), its own temporary
# folder, then the figures from libFuzzer's output.
fuzz_one() {
  local name=$1 bin=$2 seeds=$3 options=$4 replay=$5
  local work=$build/runs/$name
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/tmp"
  local rc=0 began=$SECONDS
  # shellcheck disable=SC2086  # the options are words
  TMPDIR=$work/tmp ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=64} \
    UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
    "$bin" -max_total_time="$secs" -timeout="${SV_FUZZ_INPUT_TIMEOUT:-60}" -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/" $options "$work/corpus" "$seeds" >"$work/log" 2>&1 || rc=$?
  local took=$((SECONDS - began))
  rm -rf "$work/tmp"
  local inited final runs found
  inited=$(grep -m1 -o 'INITED cov: [0-9]*' "$work/log" | grep -o '[0-9]*$' || echo "?")
  final=$(grep -o 'cov: [0-9]*' "$work/log" | tail -1 | grep -o '[0-9]*$' || echo "?")
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/log" | grep -o '[0-9]*$' || echo "?")
  found=$(cd "$work" && ls -d crash-* leak-* timeout-* oom-* 2>/dev/null | tr '\n' ' ' || true)
  local result=ok
  if [ -z "$found" ] && [ $rc = 0 ] && [ -n "$replay" ]; then
    bash "$replay" "$work/corpus" "$seeds" >"$work/replay.log" 2>&1 || result="REPLAY FAILED (log $work/replay.log)"
    grep -h '^replay: ' "$work/replay.log" | sed "s/^/  $name /" >"$work/replay.txt" || true
    # A replay that ends without its summary line ended early: a finding as well.
    [ -s "$work/replay.txt" ] || [ "$result" != ok ] || result="REPLAY ENDED EARLY (log $work/replay.log)"
  fi
  if [ -n "$found" ]; then
    result="FOUND $found(in $work; log $work/log)"
  elif [ $rc != 0 ]; then
    result="FAILED exit $rc (log $work/log)"
  fi
  printf '%-22s %5ss %10s runs  edges %5s -> %-5s  corpus %5s  %s\n' "$name" "$took" "$runs" "$inited" "$final" \
    "$(find "$work/corpus" -type f | wc -l)" "$result" >"$work/report"
}

echo "fuzz: ${#chosen[@]} target(s), ${secs}s each, $jobs at once"
for line in "${chosen[@]}"; do
  IFS='|' read -r name bin seeds options replay <<<"$line"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  fuzz_one "$name" "$bin" "$seeds" "${options:-}" "${replay:-}" &
done
wait
status=0
for line in "${chosen[@]}"; do
  name=${line%%|*}
  cat "$build/runs/$name/report" 2>/dev/null || echo "$name: no report"
  [ ! -f "$build/runs/$name/replay.txt" ] || cat "$build/runs/$name/replay.txt"
  grep -q ' ok$' "$build/runs/$name/report" 2>/dev/null || status=1
  grep -E -m3 '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$build/runs/$name/log" | sed 's/^/    /' || true
done
exit $status
