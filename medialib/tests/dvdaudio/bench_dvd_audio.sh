#!/usr/bin/env bash
# Benchmark of the DVD audio encoder (run on demand, not a test): a 60 s DVD title into WAV,
# Ogg and MP3 as multiples of real time, Ogg and MP3 beside ffmpeg's extract-and-encode of the
# same title at the same bitrate (libvorbis, libmp3lame), and the working set over 20 runs.
#   bench_dvd_audio.sh [build folder, default ./build]
# Targets: WAV >= 40x real time; Ogg and MP3 >= 0.8x ffmpeg's speed; growth over 20 runs < 5 MB.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
source "$root/scripts/env.sh"
"$root/scripts/wine-prefix.sh" >/dev/null 2>&1
bash "$here/make_long_title.sh" "$build/dslib_dvdaudio_fx"
fx="$build/dslib_dvdaudio_fx/long/VIDEO_TS"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
win() { echo "Z:${1//\//\\}"; }
tool() { wine "$build/bin/DvdAudioEncodeTool.exe" "$@" 2>/dev/null | tr -d '\r'; }
seg=(--seg dvd "$(win "$fx/VIDEO_TS.IFO")" 0 0xC0 -1 0 600000000)
ms_of() { grep -o 'elapsed_ms=[0-9]*' | head -1 | cut -d= -f2; }

# ffmpeg reads the title's video object file and encodes its MP2 stream.
ff_ms() {
  local t0 t1
  t0=$(date +%s%N)
  ffmpeg -nostdin -v error -y -i "$fx/VTS_01_1.VOB" -map 0:a:0 "$@" >/dev/null
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000))
}

wav_ms=$(tool --job wav "$(win "$out/b.wav")" 48000 2 128 "${seg[@]}" | ms_of)
ogg_ms=$(tool --job ogg "$(win "$out/b.ogg")" 48000 2 128 "${seg[@]}" | ms_of)
mp3_ms=$(tool --job mp3 "$(win "$out/b.mp3")" 48000 2 128 "${seg[@]}" | ms_of)
ff_ogg=$(ff_ms -c:a libvorbis -b:a 128k "$out/f.ogg")
ff_mp3=$(ff_ms -c:a libmp3lame -b:a 128k "$out/f.mp3")
awk -v w="$wav_ms" -v o="$ogg_ms" -v m="$mp3_ms" -v fo="$ff_ogg" -v fm="$ff_mp3" 'BEGIN {
  printf "WAV: %d ms = %.1fx real time (target >= 40x)\n", w, 60000 / w
  printf "Ogg: %d ms = %.1fx real time; ffmpeg %d ms; ratio %.2f (target >= 0.8)\n", o, 60000 / o, fo, fo / o
  printf "MP3: %d ms = %.1fx real time; ffmpeg %d ms; ratio %.2f (target >= 0.8)\n", m, 60000 / m, fm, fm / m
}'
# Working set after each of 20 runs with one encoder: growth from the first run to the last.
tool --repeat 20 --job wav "$(win "$out/r.wav")" 48000 2 128 "${seg[@]}" |
  grep -o 'ws_kb=[0-9]*' | cut -d= -f2 |
  awk 'NR == 1 { first = $1 } { last = $1 } END { printf "working set: %d KB after run 1, %d KB after run 20: growth %d KB (target < 5120)\n", first, last, last - first }'
