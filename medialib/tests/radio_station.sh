#!/usr/bin/env bash
# Runs the network radio wrapper's tests against stations on loopback: icecast2 with an MP3
# mount playing a sine made with sox (fed by ffmpeg), and a server that accepts connections
# and never answers. Everything started here is stopped on exit.
source "${SV_SOURCE_DIR:?}/scripts/testlib/station_env.sh" dslib_radio_station out

freq=1000
sine_mp3 sine 2 $freq || exit 1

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
  feed_mount sine.mp3 sine.mp3 log/ffmpeg.out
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
# What the wrapper plays is added to a file (a device that mixes at 48 kHz): the station's
# 44.1 kHz sine must be heard at its own pitch after the rate conversion.
cat > alsa_heard.conf <<EOF
</usr/share/alsa/alsa.conf>
pcm.!default { type plug; slave { pcm "heard"; format S16_LE; rate 48000; channels 2 } }
pcm.heard { type file; slave.pcm "null"; file "$PWD/heard.raw"; format "raw"; truncate false }
pcm.null { type null }
EOF
export SV_ALSA_CONFIG=$PWD/alsa_heard.conf SV_RADIO_DEVICE_RATE=48000
export ALSA_CONFIG_PATH=$SV_ALSA_CONFIG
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
[ $rc = 0 ] || exit $rc
# The pitch heard: zero crossings of the left channel in each tenth of a second at the
# sine's full level (each playback is heard for a few tenths only); the median must be the
# station's tone. Played at the wrong rate, it would be heard about 80 Hz off.
python3 - heard.raw "$freq" <<'PY' || exit 1
import array, statistics, sys
data = array.array("h", open(sys.argv[1], "rb").read())
left = data[0::2]
rate, want, win = 48000, float(sys.argv[2]), 4800
found = []
for at in range(0, len(left) - win + 1, win):
    w = left[at:at + win]
    if sum(v * v for v in w) / win < 10000 ** 2:
        continue
    found.append(sum(1 for a, b in zip(w, w[1:]) if (a < 0) != (b < 0)) / 2 / (win / rate))
if len(found) < 3:
    sys.exit("radio_station: %d tenths of a second heard at full level, 3 expected" % len(found))
heard = statistics.median(found)
print("radio_station: %d tenths of a second heard, median %.1f Hz" % (len(found), heard))
if abs(heard - want) > 10:
    sys.exit("radio_station: heard %.1f Hz instead of %.0f Hz" % (heard, want))
PY
exit 0
