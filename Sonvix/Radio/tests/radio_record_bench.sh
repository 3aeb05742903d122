#!/usr/bin/env bash
# Benchmark, run on demand: SV_SOURCE_DIR=<source> SV_BINARY_DIR=<build> bash radio_record_bench.sh [stations] [seconds]
# (SV_RADIO_PROFILE=1: also where the UI thread spends its time, per message and station event)
# The internet radio page records 20 stations (icecast2 mounts on loopback, 128 kbit/s, each
# with its own titles changing every 5 s) per title at once; radio_record_bench.exe prints the
# UI thread's share of a core; every title file is then checked with mpg123 and its tag.
stations=${1:-20}
seconds=${2:-30}
SV_RADIO_XVFB=1 source "${SV_SOURCE_DIR:?}/Sonvix/Radio/tests/radio_script_env.sh" radio_record_bench out
: "${SV_BIN_DIR:=$SV_BINARY_DIR/bin}"
radio_mp3 s128.mp3 128 3
icecast_clients=$((2 * stations + 10))
start_icecast "$stations" || exit 1
port=$icecast_port
: > urls.txt
for k in $(seq "$stations"); do
  radio_mount s128.mp3 "m$k.mp3"
  echo "http://127.0.0.1:$port/m$k.mp3" >> urls.txt
done
(
  n=1
  while true; do
    for k in $(seq "$stations"); do
      curl -s -o /dev/null -u admin:adminpw \
        "http://127.0.0.1:$port/admin/metadata?mount=/m$k.mp3&mode=updinfo&song=Mount%20$k%20Artist%20$n%20-%20Song%20$n"
    done
    n=$((n + 1)); sleep 5
  done
) &
pids+=($!)
sleep 3
export SV_RADIO_URLS=$(winpath urls.txt) SV_RADIO_OUT=$(winpath out) SV_RADIO_SECONDS=$seconds
"$SV_SOURCE_DIR/scripts/wine-run.sh" "$SV_BIN_DIR/radio_record_bench.exe" || fail "bench program"
total=0; bad=0
while read -r f; do
  total=$((total + 1))
  if ! mpg123 -t -q "$f" 2> log/mpg123.err || grep -qi error log/mpg123.err; then bad=$((bad + 1)); echo "broken: $f"; fi
  [ "$(tail -c 128 "$f" | head -c 3)" = TAG ] || { bad=$((bad + 1)); echo "no tag: $f"; }
done < <(find out -name '*.mp3' | sort)
for k in $(seq "$stations"); do
  n=$(find out -path "out/Mount $k Artist *" -name '*.mp3' | wc -l)
  [ "$n" -ge 3 ] || fail "station $k: $n title files"
done
echo "$total title files, $bad faults"
[ "$bad" = 0 ] || fail "$bad faulty files"
exit $((failures > 0))
