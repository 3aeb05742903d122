#!/usr/bin/env bash
# The editor control's benchmark (on demand): a 10-minute 44.1 kHz stereo file, opened as MP3
# beside ffmpeg decoding it to WAV, each effect on the whole file (open, effect, save) beside
# sox doing the same, and the undo of each effect. Whole processes, in alternating pairs.
# usage: edit_bench.sh [rounds]   (from a configured build tree: SV_BUILD or build/)
set -eu
export LC_ALL=C  # env.sh sets the German locale again: printf gets its own below
root=$(cd "$(dirname "$0")/../../.." && pwd)
export SV_BUILD=${SV_BUILD:-$root/build}
source "$root/scripts/env.sh"
rounds=${1:-3}
bin=$SV_BUILD/bin
work=$(mktemp -d /tmp/edit_bench.XXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
sox -q -n -r 44100 -c 2 -b 16 long.wav synth 600 sine 200-6000 sine 300-9000 gain -3
ffmpeg -nostdin -loglevel error -y -i long.wav -b:a 192k long.mp3
wpath() { echo "Z:${1//\//\\}"; }
run() { /usr/bin/time -f %e -o t.txt "$@" >/dev/null 2>&1; cat t.txt; }
pair() {  # label, our command..., --, peer command...
  local label=$1 ours=() peer=() a b sa=0 sb=0
  shift
  while [ "$1" != -- ]; do ours+=("$1"); shift; done
  shift
  peer=("$@")
  for _ in $(seq "$rounds"); do
    a=$(run "${ours[@]}"); b=$(run "${peer[@]}")
    sa=$(echo "$sa + $a" | bc); sb=$(echo "$sb + $b" | bc)
  done
  LC_ALL=C printf '%-10s ours %6.2f s  peer %6.2f s  ratio %.2f\n' "$label" "$(echo "$sa / $rounds" | bc -l)" \
    "$(echo "$sb / $rounds" | bc -l)" "$(echo "$sa / $sb" | bc -l)"
}
# A program, not a shell function: /usr/bin/time runs it.
ed=("$root/scripts/wine-run.sh" "$bin/edit_bench.exe")
pair open "${ed[@]}" open "$(wpath "$work/long.mp3")" -- ffmpeg -nostdin -loglevel error -y -i long.mp3 dec.wav
for e in "reverse|reverse" "invert|vol -1" "level120|vol 1.2" "fadein|fade t 600" "norm80|norm -1.9382"; do
  name=${e%%|*} fx=${e#*|}
  pair "$name" "${ed[@]}" effect "$name" "$(wpath "$work/long.wav")" "$(wpath "$work/ed.wav")" -- sox -q -D long.wav sx.wav $fx
done
"${ed[@]}" undo "$(wpath "$work/long.wav")"
