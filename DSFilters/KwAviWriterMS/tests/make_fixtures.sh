#!/usr/bin/env bash
# Makes the source files of the filter's graph tests with ffmpeg (once per build tree):
# raw RGB24 with PCM (10 s / 10 s and 10 s / 12 s), YUY2 with PCM (4 s and 10 s), MJPEG with MP3 and MPEG-4
# with MP3.
set -euo pipefail
out=${1:?fixture folder}
mkdir -p "$out"
# make <name> <ffmpeg arguments before the output>: written to a temporary, then renamed.
make() {
  local name=$1; shift
  [ -s "$out/$name" ] && return 0
  ffmpeg -v error -y "$@" "$out/tmp-$name"
  mv -f "$out/tmp-$name" "$out/$name"
}
video="testsrc=size=320x240:rate=25:duration=10"
make raw10.avi -f lavfi -i "$video" -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=10" \
  -ac 2 -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le
make raw12.avi -f lavfi -i "$video" -f lavfi -i "sine=frequency=660:sample_rate=44100:duration=12" \
  -ac 2 -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le
make mjpeg_mp3.avi -f lavfi -i "$video" -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=10" \
  -ac 2 -c:v mjpeg -q:v 4 -pix_fmt yuvj420p -c:a libmp3lame -b:a 128k
# Packed YUV with PCM: the audio as long as the video, and 200 ms shorter (its end comes
# before the last pictures in the file).
make yuy2_pcm.avi -f lavfi -i "testsrc=size=320x240:rate=25:duration=4" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=4" -ac 2 -c:v rawvideo -pix_fmt yuyv422 -c:a pcm_s16le
make yuy2_pcm10.avi -f lavfi -i "testsrc=size=320x240:rate=25:duration=10" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=10" -ac 2 -c:v rawvideo -pix_fmt yuyv422 -c:a pcm_s16le
make yuy2_pcm_short.avi -f lavfi -i "testsrc=size=320x240:rate=25:duration=4" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=3.8" -ac 2 -c:v rawvideo -pix_fmt yuyv422 -c:a pcm_s16le
# Noise keeps the MPEG-4 stream large enough for several 2 MiB volumes; a key frame each second.
make mpeg4_mp3.avi -f lavfi -i "testsrc=size=640x480:rate=25:duration=10,noise=alls=30:allf=t" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=10" \
  -ac 2 -c:v mpeg4 -vtag XVID -q:v 3 -g 25 -bf 0 -c:a libmp3lame -b:a 128k
ls -l "$out"
