#!/usr/bin/env bash
# Conversion speed of the "Audio konvertieren" page beside the command-line tools, run on
# demand (not a test): 20 WAV files, 10 minutes of 44.1 kHz stereo in all, converted through
# the real Sonvix2.exe (conv_bench.exe times from the click on Start until the button reads
# "&Start" again) and, in alternating pairs, by the peer one file after another:
#   MP3 192 kbit/s beside lame -b 192, Ogg Vorbis 160 kbit/s beside oggenc -b 160,
#   WAV 22.05 kHz beside sox. Then the stop button's answer during a run to each target, and
#   the time a drop of 20 damaged files (make_damaged.py's headers, each padded to 30 s of
#   sound) takes to be listed beside a drop of the 20 intact ones.
#   Sonvix/Convert/tests/conv_bench.sh [pairs [modes]]   (default 3 pairs, medians printed;
#   modes: some of "mp3 ogg wav stop stop-ogg stop-wav add", all by default)
# Needs a built tree (targets conv_bench, Sonvix2 and the encoder modules) and a display
# (Xvfb is started when none works). The load is printed: on a shared machine the figures
# are only comparable beside it.
set -euo pipefail
pairs=${1:-3}
modes=${2:-mp3 ogg wav stop stop-ogg stop-wav add}
here=$(cd "$(dirname "$0")/../../.." && pwd)
source "$here/scripts/env.sh"
# Figures with a decimal point, whatever the locale the programs run in.
num() { LC_ALL=C "$@"; }
source "$here/scripts/xvfb.sh"
"$here/scripts/wine-prefix.sh" >/dev/null
wineserver -p </dev/null >/dev/null 2>&1 || true
# Inside the build tree, as the page's test keeps its media: the file chooser opens there.
work=$(mktemp -d "$SV_BUILD/conv_bench.XXXXXX")
trap 'rm -rf "$work"; wine_tool regsvr32 /s /u "$(winpath "$SV_BUILD/bin/KwOggVorbisEncoder.ax")" >/dev/null 2>&1; [ -n "${SV_XVFB_PID:-}" ] && kill "$SV_XVFB_PID" 2>/dev/null; true' EXIT
winpath() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }

mkdir -p "$work/src" "$work/peer"
sources=()
for i in $(seq -w 1 20); do
  # 30 s each: a tone sweeping through the band, a little noise (not pure silence to encode).
  sox -q -n -r 44100 -c 2 -b 16 "$work/src/track$i.wav" synth 30 sine 200-4000 synth 30 pinknoise mix vol 0.4
  sources+=("$(winpath "$work/src/track$i.wav")")
done
wine_tool regsvr32 /s "$(winpath "$SV_BUILD/bin/kwvav.dll")" </dev/null >/dev/null 2>&1
wine_tool regsvr32 /s "$(winpath "$SV_BUILD/bin/KwOggVorbisEncoder.ax")" </dev/null >/dev/null 2>&1

program() {   # program <mode>: seconds of the page's run
  local out="$work/out_$1"
  rm -rf "$out"; mkdir -p "$out"
  wine "$SV_BUILD/bin/conv_bench.exe" "$1" "$(winpath "$out")" "${sources[@]}" 2>"$work/err_$1" | tr -d '\r' |
    awk '$1 == "seconds" { print $2 }'
  # The program's messages (a trace, for one) of the last run, kept when asked for.
  [ -z "${CONV_BENCH_KEEP:-}" ] || cp "$work/err_$1" "$CONV_BENCH_KEEP.$1"
}
peer() {   # peer <mode>: seconds of the tool over the same files one after another
  local t0 t1 f
  rm -f "$work/peer/"*
  t0=$(date +%s.%N)
  for f in "$work"/src/*.wav; do
    case $1 in
      mp3) lame --quiet -b 192 "$f" "$work/peer/$(basename "$f" .wav).mp3" ;;
      ogg) oggenc -Q -b 160 -o "$work/peer/$(basename "$f" .wav).ogg" "$f" ;;
      wav) sox -q "$f" -r 22050 "$work/peer/$(basename "$f")" ;;
    esac
  done
  t1=$(date +%s.%N)
  num awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }'
}
median() { num sort -g | num awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
for mode in $modes; do
  case $mode in stop*|add) continue ;; esac
  ours=() theirs=()
  for _ in $(seq "$pairs"); do
    ours+=("$(program $mode)")
    theirs+=("$(peer $mode)")
  done
  o=$(printf '%s\n' "${ours[@]}" | median)
  t=$(printf '%s\n' "${theirs[@]}" | median)
  case $mode in mp3) name="lame -b 192" ;; ogg) name="oggenc -b 160" ;; wav) name="sox -r 22050" ;; esac
  num printf '%-4s Sonvix2 %7.2f s  %-14s %7.2f s  speed %.2f x the peer  (runs: %s | %s)\n' \
    "$mode" "$o" "$name" "$t" "$(num awk -v a="$t" -v b="$o" 'BEGIN { print a / b }')" "${ours[*]}" "${theirs[*]}"
done
for mode in $modes; do
  case $mode in stop*) ;; *) continue ;; esac
  # Files long enough that the run is still going when the stop is clicked, however quick the
  # target: 10 minutes under five names.
  if [ ! -f "$work/long1.wav" ]; then
    sox -q -n -r 44100 -c 2 -b 16 "$work/long1.wav" synth 600 sine 200-4000 synth 600 pinknoise mix vol 0.4
    for i in 2 3 4 5; do ln "$work/long1.wav" "$work/long$i.wav"; done
  fi
  wine "$SV_BUILD/bin/conv_bench.exe" "$mode" "$(winpath "$work/out_$mode")" \
    $(for i in 1 2 3 4 5; do winpath "$work/long$i.wav"; done) \
    2>"$work/err_$mode" | tr -d '\r' |
    awk -v m="$mode" '$1 == "stop_ms" { e = $3; for (i = 4; i <= NF; ++i) e = e " " $i
                                          printf "%-8s answered within %d ms (each: %s)\n", m, $2, e }' || true
  grep -a "conv_bench:" "$work/err_$mode" >&2 || true
  [ -z "${CONV_BENCH_KEEP:-}" ] || cp "$work/err_$mode" "$CONV_BENCH_KEEP.$mode"
done
if [[ " $modes " == *" add "* ]]; then
  mkdir -p "$work/bad"
  sox -q -n -r 44100 -c 2 -b 16 "$work/bad/tone.wav" synth 5 sine 1000 vol 0.5
  sox -q -n -r 44100 -c 2 -b 16 "$work/bad/music.wav" synth 5 pinknoise vol 0.3
  lame --quiet -b 128 "$work/bad/tone.wav" "$work/bad/tone.mp3"
  lame --quiet -V 6 "$work/bad/music.wav" "$work/bad/vbr.mp3"
  oggenc -Q -b 128 -o "$work/bad/tone.ogg" "$work/bad/tone.wav"
  python3 "$here/platform/vav/tests/make_damaged.py" "$work/bad"
  sox -q -n -r 44100 -c 2 -b 16 -t raw "$work/pad.raw" synth 30 sine 1000 vol 0.5
  damaged=()
  for f in "$work"/bad/hdr_*.* "$work"/bad/random.* "$work"/bad/badrate.ogg; do
    [ ${#damaged[@]} -lt 20 ] || break
    cat "$work/pad.raw" >> "$f"
    damaged+=("$(winpath "$f")")
  done
  intact=()
  for f in "$work"/src/*.wav; do intact+=("$(winpath "$f")"); done
  added() { wine "$SV_BUILD/bin/conv_bench.exe" add "$(winpath "$work/out_add")" "$@" 2>/dev/null | tr -d '\r' |
    awk '$1 == "add_seconds" { print $2 }'; }
  d=() i=()
  for _ in $(seq "$pairs"); do
    d+=("$(added "${damaged[@]}")")
    i+=("$(added "${intact[@]}")")
  done
  num printf 'add  20 damaged %6.2f s  20 intact %6.2f s  (from the drop until all are listed; runs: %s | %s)\n' \
    "$(printf '%s\n' "${d[@]}" | median)" "$(printf '%s\n' "${i[@]}" | median)" "${d[*]}" "${i[*]}"
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
