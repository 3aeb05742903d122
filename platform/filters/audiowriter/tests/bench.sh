#!/usr/bin/env bash
# Benchmark (not a test): a 10-minute 44.1 kHz stereo WAV through the audio writing filters in a
# graph without a clock (KwAudioEncodeTool under Wine), in the same run as the command-line
# encoders on the same file. Prints times and the ratio command-line time / our time (target
# >= 0.8). Usage: bench.sh [seconds of audio, default 600]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../../scripts/env.sh"
export LC_NUMERIC=C LC_ALL=C
secs=${1:-600}
work=$(mktemp -d "${TMPDIR:-/tmp}/kwaudio-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
sox -q -n -r 44100 -c 2 -b 16 "$work/in.wav" synth "$secs" pinknoise vol 0.3
win() { echo "Z:${1//\//\\}"; }
t() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc; }
tool="$SV_BUILD/bin/KwAudioEncodeTool.exe"
run_ours() { "$SV_ROOT/scripts/wine-run.sh" "$tool" "$@"; }
row() {  # row <name> <cli time> <our time>
  printf '%-22s cli %7.2f s   ours %7.2f s   ratio %.2f\n' "$1" "$2" "$3" "$(echo "$2 / $3" | bc -l)"
}
row "Ogg -b 192" "$(t oggenc -Q -b 192 -o "$work/c1.ogg" "$work/in.wav")" \
    "$(t run_ours ogg "$(win "$work/o1.ogg")" --rate 44100 --channels 2 --bitrate 192000 "$(win "$work/in.wav")")"
row "Ogg VBR (-q 6)" "$(t oggenc -Q -q 6 -o "$work/c2.ogg" "$work/in.wav")" \
    "$(t run_ours ogg "$(win "$work/o2.ogg")" --rate 44100 --channels 2 --bitrate 192000 --vbr "$(win "$work/in.wav")")"
row "MP3 -b 192" "$(t lame --quiet -b 192 "$work/in.wav" "$work/c3.mp3")" \
    "$(t run_ours mp3 "$(win "$work/o3.mp3")" --rate 44100 --channels 2 --bitrate 192000 "$(win "$work/in.wav")")"
row "MP3 VBR (-V 2)" "$(t lame --quiet -V 2 "$work/in.wav" "$work/c4.mp3")" \
    "$(t run_ours mp3 "$(win "$work/o4.mp3")" --rate 44100 --channels 2 --bitrate 192000 --vbr "$(win "$work/in.wav")")"
# What the graph costs without coding (async reader + Wine's wave parser + writer): the part of
# the times above that no encoder can win back.
printf '%-22s          ours %7.2f s\n' "WAV copy (graph only)" \
    "$(t run_ours wav "$(win "$work/o5.wav")" "$(win "$work/in.wav")")"
