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
decode() { "$SV_SOURCE_DIR/scripts/wine-run.sh" "$tool" "$1" "$(winpath "$2")" "$(winpath "$3")"; }
fail=0

# A tone with some noise, below half scale.
signal() { local f=$1; shift
          ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=$f:duration=3,volume=0.3" \
                 -f lavfi -i "anoisesrc=d=3:a=0.03:seed=7" -filter_complex "[0][1]amix=inputs=2:normalize=0" "$@"; }

# name, rate, channels, bitrate, samples per frame. Raw frames, as a radio station sends
# them: no Xing header, no ID3 tag.
while read -r name rate ch br frame; do
  signal 440 -ar "$rate" -ac "$ch" -b:a "$br" -write_xing 0 -id3v2_version 0 "$name.mp3"
  mpg123 -q -s "$name.mp3" > "$name.ref.raw"
  decode mp3 "$name.mp3" "$name.out.raw"
  python3 "$here/compare_pcm.py" mp3 "$name.out.raw" "$name.ref.raw" "$ch" "$frame" || fail=1
done <<'LIST'
s128 44100 2 128k 1152
m64 22050 1 64k 576
s320 44100 2 320k 1152
LIST

# Ogg Vorbis: a single stream, and a chain of two titles with their own comments.
signal 440 -ar 44100 -ac 2 -c:a pcm_s16le a.wav
signal 523 -ar 44100 -ac 2 -c:a pcm_s16le b.wav
oggenc -Q -a "Artist One" -t "Song A" -o a.ogg a.wav
oggenc -Q -a "Artist Two" -t "Song B" -o b.ogg b.wav
cat a.ogg b.ogg > chain.ogg
for name in a chain; do
  oggdec -Q -R -o "$name.ref.raw" "$name.ogg"
  decode ogg "$name.ogg" "$name.out.raw" | tee "$name.log"
  python3 "$here/compare_pcm.py" exact "$name.out.raw" "$name.ref.raw" || fail=1
done
grep -q "comments: Artist One - Song A" chain.log || { echo "first title not reported"; fail=1; }
grep -q "comments: Artist Two - Song B" chain.log || { echo "second title not reported"; fail=1; }

exit $fail
