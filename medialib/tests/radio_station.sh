#!/usr/bin/env bash
# Runs the network radio wrapper's tests against stations on loopback: icecast2 with an MP3
# mount playing a sine made with sox (fed by ffmpeg), and a server that accepts connections
# and never answers. Everything started here is stopped on exit.
set -u
export SV_BUILD=${SV_BINARY_DIR:?}
source "${SV_SOURCE_DIR:?}/scripts/env.sh"
[ -f "$WINEPREFIX/system.reg" ] || "$SV_ROOT/scripts/wine-prefix.sh" >&2
work="$SV_BINARY_DIR/dslib_radio_station"
rm -rf "$work"
mkdir -p "$work/log" "$work/out"
cd "$work"
winpath() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }
pids=()
# Helpers that do not end within 5 s of being asked are killed: cleaning up never hangs.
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

freq=1000
sox -q -n -r 44100 -c 2 -b 16 sine.wav synth 10 sine $freq vol 0.5 || exit 1
ffmpeg -nostdin -loglevel error -y -i sine.wav -b:a 128k -write_xing 0 -id3v2_version 0 sine.mp3 || exit 1

# A server that takes connections and never answers.
silent_port=$(free_port)
python3 - "$silent_port" > log/silent.out 2>&1 <<'PY' &
import socket, sys, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(16)
held = []
while True:
    c, _ = s.accept(); held.append(c)
PY
pids+=($!)

# The station: icecast2 with the MP3 mount fed by ffmpeg, and its title set.
start_station() {
  start_icecast 2 || return 1
  port=$icecast_port
  icecast_pid=${pids[${#pids[@]}-1]}
  ffmpeg -nostdin -loglevel error -re -stream_loop -1 -i sine.mp3 -c copy -content_type audio/mpeg -f mp3 \
    "icecast://source:srcpw@127.0.0.1:$port/sine.mp3" > log/ffmpeg.out 2>&1 &
  pids+=($!)
  curl -s --max-time 10 -o /dev/null -u admin:adminpw \
    "http://127.0.0.1:$port/admin/metadata?mount=/sine.mp3&mode=updinfo&song=Sine%20Artist%20-%20Sine%20Song" || true
  sleep 2   # let the mount fill its burst buffer
  export SV_RADIO_MP3="http://127.0.0.1:$port/sine.mp3"
}
start_station || exit 1
export SV_RADIO_SILENT="http://127.0.0.1:$silent_port/silent.mp3"
export SV_RADIO_FREQ=$freq
export SV_RADIO_OUT=$(winpath out)
export SV_RADIO_CYCLES=${SV_RADIO_CYCLES:-6}
if [ -f "$SV_SOURCE_DIR/DSFilters/KwHttpRadio/src/HttpFilesSaver.cpp" ]; then
  export SV_RADIO_SAVER=1
fi
export WINEDEBUG=-all
run_tests() { "$SV_SOURCE_DIR/scripts/wine-run.sh" "$SV_BIN_DIR/dslib_radio_tests.exe" --gtest_brief=1 ${SV_RADIO_GTEST:-}; }
run_tests
rc=$?
# icecast2 itself has been seen to crash (a segmentation fault) now and then; every station
# test then waits in vain. That is the server's fault, not the wrapper's: say so, start the
# station again and run the tests once more.
if [ $rc != 0 ] && ! kill -0 "$icecast_pid" 2>/dev/null; then
  wait "$icecast_pid" 2>/dev/null
  echo "radio_station: icecast2 ended during the run (exit status $?); starting the station again" \
       "and running the tests once more"
  kill "${pids[@]: -1}" 2>/dev/null   # its ffmpeg feed
  start_station || exit 1
  run_tests
  rc=$?
fi
exit $rc
