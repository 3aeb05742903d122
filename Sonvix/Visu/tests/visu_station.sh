#!/usr/bin/env bash
# Runs the visualisation window's tests with two stations on loopback: icecast2 with a stereo
# and a mono MP3 mount, each playing a 1 kHz sine made with sox (fed by ffmpeg). Everything
# started here is stopped on exit.
# usage: visu_station.sh <visu_window_tests.exe> [gtest arguments]
set -u
exe=$1
shift
export SV_BUILD=${SV_BINARY_DIR:?}
source "${SV_SOURCE_DIR:?}/scripts/env.sh"
[ -f "$WINEPREFIX/system.reg" ] || "$SV_ROOT/scripts/wine-prefix.sh" >&2
work="$SV_BINARY_DIR/visu_station"
rm -rf "$work"
mkdir -p "$work/log"
cd "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for _ in $(seq 50); do
    alive=0
    for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && alive=1; done
    [ $alive = 0 ] && break
    sleep 0.1
  done
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
}
trap cleanup EXIT
source "$SV_SOURCE_DIR/scripts/testlib/icecast.sh"

sox -q -n -r 44100 -c 2 -b 16 stereo.wav synth 10 sine 1000 vol 0.5 || exit 1
sox -q -n -r 44100 -c 1 -b 16 mono.wav synth 10 sine 1000 vol 0.5 || exit 1
for f in stereo mono; do
  ffmpeg -nostdin -loglevel error -y -i $f.wav -b:a 128k -write_xing 0 -id3v2_version 0 $f.mp3 || exit 1
done
start_icecast 4 || exit 1
for f in stereo mono; do
  ffmpeg -nostdin -loglevel error -re -stream_loop -1 -i $f.mp3 -c copy -content_type audio/mpeg -f mp3 \
    "icecast://source:srcpw@127.0.0.1:$icecast_port/$f.mp3" > log/ffmpeg-$f.out 2>&1 &
  pids+=($!)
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
