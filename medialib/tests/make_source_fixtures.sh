#!/usr/bin/env bash
# Media files for the source, controls, renderer and detector tests, made with sox, lame,
# oggenc and ffmpeg, and what ffprobe says of each: "<file> <channels> <rate> <seconds>
# <decoded seconds>" per line in probe.txt. The container's seconds and those of the samples
# ffmpeg decodes differ by the coding's delay and padding (an MP3's container duration
# counts what a decoder drops; an Ogg file's end position drops what the decoder gives).
#   make_source_fixtures.sh <output folder>
set -euo pipefail
export LC_ALL=C
out=${1:?output folder}
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

sox -q -n -r 44100 -c 2 -b 16 -e signed-integer pcm.wav synth 1.5 sine 440 vol 0.5
sox -q -n -r 22050 -c 1 -b 16 -e signed-integer long.wav synth 2 sine 660 vol 0.5
sox -q pcm.wav -e ms-adpcm adpcm.wav
sox -q -n -r 22050 -c 1 -b 16 -e signed-integer three.wav synth 3 sine 550 vol 0.5
lame --quiet -b 128 pcm.wav tone.mp3
ff -i pcm.wav -c:a mp2 -b:a 192k tone.mp2
ff -i pcm.wav -c:a libmp3lame -b:a 128k -f wav mp3wav.wav
oggenc -Q -q 3 -o tone.ogg pcm.wav
printf 'Dies ist keine Mediendatei.\n' > text.txt

# Video: raw YUY2 with PCM (160x120, 25 fps, 2 s) and a Cinepak one.
ff -f lavfi -i "testsrc=size=160x120:rate=25:duration=2" -f lavfi -i "sine=frequency=440:sample_rate=22050:duration=2" \
   -c:v rawvideo -pix_fmt yuyv422 -c:a pcm_s16le -shortest raw.avi
ff -f lavfi -i "testsrc=size=160x120:rate=25:duration=1" -c:v cinepak cinepak.avi

# The MP4 source stand-in reads what to offer from the file.
printf 'AVPINS\n' > pins.mp4
printf 'NOPINS\n' > nopins.mp4

: > probe.txt
for f in pcm.wav long.wav adpcm.wav tone.mp3 tone.mp2 mp3wav.wav tone.ogg; do
  ffprobe -v error -select_streams a:0 -show_entries stream=channels,sample_rate:format=duration \
          -of default=noprint_wrappers=1 "$f" |
    awk -v f="$f" -F= '{v[$1]=$2} END {printf "%s %s %s %s ", f, v["channels"], v["sample_rate"], v["duration"]}' >> probe.txt
  rate=$(ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 "$f")
  bytes=$(ffmpeg -nostdin -v error -i "$f" -map 0:a:0 -ac 1 -f s16le - | wc -c)
  awk -v b="$bytes" -v r="$rate" 'BEGIN {printf "%.6f\n", b / 2 / r}' >> probe.txt
done
