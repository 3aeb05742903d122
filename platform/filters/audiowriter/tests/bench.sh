#!/usr/bin/env bash
# Benchmark (not a test): the audio writing filters in a graph without a clock
# (KwAudioEncodeTool under Wine: async reader, wave parser, encoder, writer) beside the
# command-line encoders on the same music-like 44.1 kHz stereo WAV: whole processes in
# alternating pairs (scripts/bench/pairs.py), processor time including the wineserver's,
# medians of the runs and of the per-pair ratios.
#   bench.sh [minutes of audio ...]     (default: 5 60)
#   BENCH_RUNS=n                        pairs per row (default 5)
#   BENCH_ROWS="mp3 ogg wav"            which rows (mp3: -b 128 beside lame; ogg: nominal
#                                       128 kbit/s beside oggenc -b 128; wav: the graph alone)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../../scripts/env.sh"
export LC_NUMERIC=C LC_ALL=C
runs=${BENCH_RUNS:-5}
rows=${BENCH_ROWS:-mp3 ogg}
work=$(mktemp -d "${TMPDIR:-/tmp}/kwaudio-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$SV_ROOT/scripts/wine-prefix.sh" >/dev/null
wineserver -p </dev/null >/dev/null 2>&1 || true   # a server already up for the prefix is reused
win() { echo "Z:${1//\//\\}"; }
tool="$SV_BUILD/bin/KwAudioEncodeTool.exe"
pairs="$SV_ROOT/scripts/bench/pairs.py"
for minutes in ${@:-5 60}; do
  secs=$((minutes * 60))
  # Music-like: pink noise under a chord whose level swells and falls (tremolo), different
  # on the two channels.
  in=$work/in.wav
  sox -q -n -r 44100 -c 2 -b 16 "$work/noise.wav" synth "$secs" pinknoise pinknoise vol 0.15
  sox -q -n -r 44100 -c 2 -b 16 "$work/chord.wav" synth "$secs" sine 220 sine 277 synth "$secs" sine mix 330 \
      sine mix 440 tremolo 0.7 60 vol 0.4
  sox -q -m "$work/noise.wav" "$work/chord.wav" "$in"
  rm -f "$work/noise.wav" "$work/chord.wav"
  echo "== $minutes min, 44.1 kHz stereo, $(stat -c %s "$in") bytes"
  for row in $rows; do
    case $row in
      mp3)
        python3 "$pairs" -n "$runs" \
          "ours MP3 128 kbit/s" "wine '$tool' mp3 '$(win "$work/o.mp3")' --rate 44100 --channels 2 --bitrate 128000 '$(win "$in")'" \
          "lame -b 128" "lame --quiet -b 128 '$in' '$work/c.mp3'" ;;
      ogg)
        python3 "$pairs" -n "$runs" \
          "ours Ogg 128 kbit/s" "wine '$tool' ogg '$(win "$work/o.ogg")' --rate 44100 --channels 2 --bitrate 128000 '$(win "$in")'" \
          "oggenc -b 128" "oggenc -Q -b 128 -o '$work/c.ogg' '$in'"
        for f in o c; do
          printf '%s: %s bit/s on average\n' "$([ $f = o ] && echo ours || echo oggenc)" \
            "$(echo "$(stat -c %s "$work/$f.ogg") * 8 / $secs" | bc)"
        done ;;
      wav)
        python3 "$pairs" -n "$runs" \
          "ours WAV copy (graph only)" "wine '$tool' wav '$(win "$work/o.wav")' '$(win "$in")'" \
          "cp" "cp '$in' '$work/c.wav'" ;;
    esac
  done
  rm -f "$in"
done
