#!/usr/bin/env bash
# Decoding speed of our AC-3 and MPEG video decoder cores (under Wine) beside ffmpeg's AC-3
# decoding and mpeg2dec's MPEG-2 decoding of the same 60 s streams:
#   bench_decoders.sh [build folder, default build]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
ff -f lavfi -i "sine=frequency=550:sample_rate=48000:duration=60" -ac 6 -c:a ac3 -b:a 448k -f ac3 "$work/a.ac3"
ff -f lavfi -i "testsrc=size=720x576:rate=25:duration=60" -target pal-dvd -an "$work/v.mpg"
ff -i "$work/v.mpg" -c:v copy -f mpeg2video "$work/v.m2v"
win() { echo "Z:$(echo "$1" | tr / '\\')"; }
run() { "$root/scripts/wine-run.sh" "$build/bin/DecoderBench.exe" "$@" | tr -d '\r'; }
echo "ours:    $(run ac3 "$(win "$work/a.ac3")")"
u=$(ffmpeg -nostdin -hide_banner -benchmark -i "$work/a.ac3" -f null - 2>&1 | sed -n 's/.*utime=\([0-9.]*\)s.*/\1/p')
echo "ffmpeg:  ac3 60 s decode (user time) $u s speed $(echo "scale=1; 60 / $u" | bc)x"
# Three rounds each, alternating (the machine may be shared): compare the best of each.
for i in 1 2 3; do
  echo "ours:    $(run mpv "$(win "$work/v.m2v")")"
  t0=$(date +%s.%N); mpeg2dec -o null "$work/v.m2v" >/dev/null 2>&1; t1=$(date +%s.%N)
  echo "mpeg2dec: 1500 frames decode $(echo "$t1 - $t0" | bc) s fps $(echo "1500 / ($t1 - $t0)" | bc)"
done
