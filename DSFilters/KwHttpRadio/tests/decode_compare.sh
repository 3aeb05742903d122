#!/usr/bin/env bash
# Decodes MP3 and Ogg Vorbis files made by outside encoders with our decoders (fed in
# 4096-byte chunks, as the radio reader does) and compares the PCM with mpg123 and oggdec.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work="$SV_BINARY_DIR/KwHttpRadio_decode_compare"
rm -rf "$work"
mkdir -p "$work"
cd "$work"
tool="$SV_BIN_DIR/KwHttpRadioDecode.exe"
winpath() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }
fail=0
jobs=()       # kind, input, output: all decoded in one run of the tool

# A tone with some noise, below half scale.
signal() { local f=$1; shift
          ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=$f:duration=3,volume=0.3" \
                 -f lavfi -i "anoisesrc=d=3:a=0.03:seed=7" -filter_complex "[0][1]amix=inputs=2:normalize=0" "$@"; }

# name, rate, channels, bitrate, samples per frame. Raw frames, as a radio station sends
# them: no Xing header, no ID3 tag.
while read -r name rate ch br frame; do
  signal 440 -ar "$rate" -ac "$ch" -b:a "$br" -write_xing 0 -id3v2_version 0 "$name.mp3"
  mpg123 -q -s "$name.mp3" > "$name.ref.raw"
  jobs+=(mp3 "$(winpath "$name.mp3")" "$(winpath "$name.out.raw")")
done <<'LIST'
s128 44100 2 128k 1152
m64 22050 1 64k 576
s320 44100 2 320k 1152
LIST
# Joined in the middle of a frame, with the station's reply header in front (the reader
# hands the first chunk on as it came).
{ printf 'ICY 200 OK\r\nicy-name:Test\r\nicy-br:128\r\n\r\n'; tail -c +1001 s128.mp3; } > joined.mp3
mpg123 -q -s joined.mp3 > joined.ref.raw
jobs+=(mp3 "$(winpath joined.mp3)" "$(winpath joined.out.raw)")

# Other chunk sizes than the reader's 4096 bytes (a chunk of several blocks, pieces of a
# frame, single bytes) give the same PCM.
for chunk in 9000 1000 417; do
  jobs+=("mp3:$chunk" "$(winpath s128.mp3)" "$(winpath "s128.c$chunk.raw")")
done
jobs+=(mp3:1 "$(winpath m64.mp3)" "$(winpath m64.c1.raw)")
# Eight decoders on threads of one process at once (stations side by side), each set up and
# closed 40 times first: each the same PCM as the single one, all done within the tool's
# bound, and the tool ends (wine-run.sh stops a program that does not).
jobs+=(mp3x8 "$(winpath s128.mp3)" "$(winpath s128.x8.raw)")

# Ogg Vorbis: a single stream, and a chain of two titles with their own comments.
signal 440 -ar 44100 -ac 2 -c:a pcm_s16le a.wav
signal 523 -ar 44100 -ac 2 -c:a pcm_s16le b.wav
oggenc -Q -a "Artist One" -t "Song A" -o a.ogg a.wav
oggenc -Q -a "Artist Two" -t "Song B" -o b.ogg b.wav
cat a.ogg b.ogg > chain.ogg
for name in a chain; do
  oggdec -Q -R -o "$name.ref.raw" "$name.ogg"
  jobs+=(ogg "$(winpath "$name.ogg")" "$(winpath "$name.out.raw")")
done

"$SV_SOURCE_DIR/scripts/wine-run.sh" "$tool" "${jobs[@]}" | tee decode.log || fail=1
for row in "s128 2 1152" "m64 1 576" "s320 2 1152" "joined 2 1152"; do
  set -- $row
  python3 "$here/compare_pcm.py" mp3 "$1.out.raw" "$1.ref.raw" "$2" "$3" || fail=1
done
for out in s128.c9000 s128.c1000 s128.c417 m64.c1 s128.x8; do
  cmp "${out%%.*}.out.raw" "$out.raw" || { echo "$out: PCM differs from the 4096-byte chunks"; fail=1; }
done
for name in a chain; do
  python3 "$here/compare_pcm.py" exact "$name.out.raw" "$name.ref.raw" || fail=1
done
# The chain reports the comments of each title, in order.
tr -d '\r' < decode.log | sed -n '/chain.ogg:$/,$p' | grep '^comments:' > chain.comments || true
printf 'comments: Artist One - Song A\ncomments: Artist Two - Song B\n' | diff - chain.comments || { echo "titles of the chain not reported"; fail=1; }

exit $fail
