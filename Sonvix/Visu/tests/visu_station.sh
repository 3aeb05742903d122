#!/usr/bin/env bash
# Runs the visualisation window's tests with two stations on loopback: icecast2 with a stereo
# and a mono MP3 mount, each playing a 1 kHz sine made with sox (fed by ffmpeg). Everything
# started here is stopped on exit.
# usage: visu_station.sh <visu_window_tests.exe> [gtest arguments]
set -u
exe=$1
shift
source "${SV_SOURCE_DIR:?}/scripts/testlib/station_env.sh" visu_station

sine_mp3 stereo 2 1000 || exit 1
sine_mp3 mono 1 1000 || exit 1
start_icecast 4 || exit 1
for f in stereo mono; do
  feed_mount $f.mp3 $f.mp3 log/ffmpeg-$f.out
done
# Both mounts are up once the server lists them (bounded: 10 s).
for _ in $(seq 100); do
  status=$(curl -s --max-time 2 -u admin:adminpw "http://127.0.0.1:$icecast_port/admin/listmounts" || true)
  [[ $status == *"/stereo.mp3"* && $status == *"/mono.mp3"* ]] && break
  sleep 0.1
done
[[ $status == *"/stereo.mp3"* && $status == *"/mono.mp3"* ]] || { echo "the mounts did not come up within 10 s"; cat log/*; exit 1; }
sleep 1   # let the mounts fill their burst buffers
export SV_VISU_STEREO="http://127.0.0.1:$icecast_port/stereo.mp3"
export SV_VISU_MONO="http://127.0.0.1:$icecast_port/mono.mp3"
export WINEDEBUG=-all
"$SV_SOURCE_DIR/scripts/wine-run.sh" "$exe" --gtest_brief=1 "$@"
