#!/usr/bin/env bash
# Media files for the universal source, universal player and batch player tests, made with
# ffmpeg and checked with ffprobe:
#   div1.avi, xvid.avi   MPEG-4 part 2 video tagged DIV1 / XVID, with PCM audio
#   mjpg.avi             Motion JPEG video with PCM audio
#   rgb24.avi            uncompressed RGB24 (top-down rows), 160x120, 25 fps, 2 s, no audio
#   rgb24.bgr            ffmpeg's decode of rgb24.avi as BGR frames, rows top-down
#   rgb32.avi, rgb32.bgr the same picture as uncompressed 32-bit BGRA, and ffmpeg's decode
#   clip1..3.avi         raw YUY2 with PCM, 1 s each (the batch player's segments)
#   long.avi             raw YUY2 80x60 with PCM, 20 s (time to click while it plays)
#   mp4v.mp4             tells the MP4 source stand-in to offer compressed pins
#   probe.txt            "<file> <codec tag> <width> <height> <frames>" per video file
#   make_player_fixtures.sh <output folder>
set -euo pipefail
export LC_ALL=C
out=${1:?output folder}
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
src=(-f lavfi -i "testsrc=size=160x120:rate=25:duration=1" -f lavfi -i "sine=frequency=440:sample_rate=22050:duration=1")

ff "${src[@]}" -c:v mpeg4 -vtag DIV1 -c:a pcm_s16le -shortest div1.avi
ff "${src[@]}" -c:v mpeg4 -vtag XVID -c:a pcm_s16le -shortest xvid.avi
ff "${src[@]}" -c:v mjpeg -pix_fmt yuvj420p -c:a pcm_s16le -shortest mjpg.avi
ff -f lavfi -i "testsrc=size=160x120:rate=25:duration=2" -c:v rawvideo -pix_fmt bgr24 rgb24.avi
ff -i rgb24.avi -pix_fmt bgr24 -f rawvideo rgb24.bgr
ff -f lavfi -i "testsrc=size=160x120:rate=25:duration=2" -c:v rawvideo -pix_fmt bgra rgb32.avi
ff -i rgb32.avi -pix_fmt bgr24 -f rawvideo rgb32.bgr
for i in 1 2 3; do
  ff -f lavfi -i "testsrc=size=160x120:rate=25:duration=1" -f lavfi -i "sine=frequency=$((300 * i)):sample_rate=22050:duration=1" \
     -c:v rawvideo -pix_fmt yuyv422 -c:a pcm_s16le -shortest "clip$i.avi"
done
ff -f lavfi -i "testsrc=size=80x60:rate=25:duration=20" -f lavfi -i "sine=frequency=500:sample_rate=22050:duration=20" \
   -c:v rawvideo -pix_fmt yuyv422 -c:a pcm_s16le -shortest long.avi
printf 'MP4V\n' > mp4v.mp4

: > probe.txt
for f in div1.avi xvid.avi mjpg.avi rgb24.avi clip1.avi clip2.avi clip3.avi; do
  ffprobe -v error -select_streams v:0 -count_frames \
          -show_entries stream=codec_tag_string,width,height,nb_read_frames -of csv=p=0 "$f" |
    awk -v f="$f" -F, '{print f, $1, $2, $3, $4}' >> probe.txt
done
# The checks the tests rely on: the tags the recipes choose by, and the reference's size.
grep -q '^div1.avi DIV1 160 120 25$' probe.txt
grep -q '^xvid.avi XVID 160 120 25$' probe.txt
grep -q '^mjpg.avi MJPG 160 120 25$' probe.txt
grep -q '^rgb24.avi .* 160 120 50$' probe.txt
test "$(stat -c %s rgb24.bgr)" -eq $((160 * 120 * 3 * 50))
test "$(stat -c %s rgb32.bgr)" -eq $((160 * 120 * 3 * 50))
# What the MP4 source stand-in offers as an AVI splitter would type it (Wine's splitter gives
# the MPEG-4 and MJPEG streams of the AVIs above no media type at all).
for tag in DIV1 XVID DIVX MJPG; do printf 'VTAG%s\n' "$tag" > "tag_$tag.mp4"; done
