#!/usr/bin/env bash
# ffmpeg's decode of the PAL fixture's pictures at 1.0 s into titles 1 and 2 (frames 25 and
# 100 of the title set's video: the first title is 3 s long), as YUY2 720x576, one after the other.
#   dvd_reference_frames.sh <DVD fixture folder> <output file>
set -euo pipefail
ffmpeg -nostdin -v error -y -i "$1/pal/VIDEO_TS/VTS_01_1.VOB" -map 0:v:0 -vf 'select=eq(n\,25)+eq(n\,100)' \
       -fps_mode passthrough -f rawvideo -pix_fmt yuyv422 "$2"
size=$(stat -c %s "$2")
[ "$size" -eq $((2 * 720 * 576 * 2)) ] || { echo "reference frames: $size bytes, expected two YUY2 frames" >&2; exit 1; }
