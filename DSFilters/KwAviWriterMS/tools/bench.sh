#!/usr/bin/env bash
# Benchmark (run by hand): the AVI writer path under Wine (KwAviWriteTool.exe from its start:
# streams, writer thread, 720x576 YUY2 frames at 25/s with 48 kHz stereo PCM) against
# ffmpeg muxing the same amount of the same kind of data into AVI (-c copy from raw input),
# and against dd writing as many bytes, on the same disk. Whole processes in alternating
# pairs after a warm-up (scripts/bench/pairs.py), each ending with the flush of its file;
# the wineserver's processor time counts for the project; peak memory per side.
#   bench.sh [folder on the disk to test = build dir] [MiB of video = 4096] [pairs = 3]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
source "$root/scripts/env.sh"
dir=${1:-$SV_BUILD}
mib=${2:-4096}
pairs=${3:-3}
win() { echo "Z:${1//\//\\}"; }
files=("$dir/bench-dd.bin" "$dir/bench-path.avi" "$dir/bench-ffmpeg.avi")
cleanup() { rm -f "${files[@]}"; }
trap cleanup EXIT
frames=$((mib * 1048576 / (720 * 576 * 2)))
clean="rm -f ${files[*]}; sync"
wineserver -p 2>/dev/null || true
tool="$root/scripts/wine-run.sh '$SV_BUILD/bin/KwAviWriteTool.exe' synth '$(win "$dir/bench-path.avi")' 720 576 $frames --audio >/dev/null && sync '$dir/bench-path.avi'"
ff="ffmpeg -nostdin -hide_banner -loglevel error -y -f rawvideo -pixel_format yuyv422 -video_size 720x576 -framerate 25 -i /dev/zero \
 -f s16le -ar 48000 -ac 2 -i /dev/zero -map 0:v -map 1:a -frames:v $frames -c copy -f avi '$dir/bench-ffmpeg.avi' && sync '$dir/bench-ffmpeg.avi'"
echo "$frames frames of 720x576 YUY2 ($mib MiB) with 48 kHz stereo PCM"
python3 "$root/scripts/bench/pairs.py" -n "$pairs" --before "$clean" "KwAviWriteTool (Wine)" "$tool" "ffmpeg -c copy -f avi" "$ff"
python3 "$root/scripts/bench/pairs.py" -n "$pairs" --before "$clean" "KwAviWriteTool (Wine)" "$tool" \
  "dd" "dd if=/dev/zero of='$dir/bench-dd.bin' bs=4M count=$((mib / 4)) conv=fdatasync status=none"
