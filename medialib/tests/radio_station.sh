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
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
}
trap cleanup EXIT
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() { for _ in $(seq 100); do (echo >/dev/tcp/127.0.0.1/"$1") 2>/dev/null && return 0; sleep 0.1; done; return 1; }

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

port=$(free_port)
owner=""
if [ "$(id -u)" = 0 ]; then
  owner="<changeowner><user>nobody</user><group>nogroup</group></changeowner>"
  chmod 777 "$work/log"
fi
cat > icecast.xml <<XML
<icecast>
  <limits><clients>20</clients><sources>2</sources><burst-size>65536</burst-size>
    <source-timeout>10</source-timeout></limits>
  <authentication><source-password>srcpw</source-password>
    <admin-user>admin</admin-user><admin-password>adminpw</admin-password></authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>$port</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <fileserve>1</fileserve>
  <paths><basedir>/usr/share/icecast2</basedir><logdir>$work/log</logdir>
    <webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot></paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>2</loglevel></logging>
  <security><chroot>0</chroot>$owner</security>
</icecast>
XML
icecast2 -c icecast.xml > log/icecast.out 2>&1 &
pids+=($!)
wait_port "$port" || { echo "icecast2 did not start"; cat log/icecast.out log/error.log 2>/dev/null | tail -5; exit 1; }
ffmpeg -nostdin -loglevel error -re -stream_loop -1 -i sine.mp3 -c copy -content_type audio/mpeg -f mp3 \
  "icecast://source:srcpw@127.0.0.1:$port/sine.mp3" > log/ffmpeg.out 2>&1 &
pids+=($!)
curl -s -o /dev/null -u admin:adminpw \
  "http://127.0.0.1:$port/admin/metadata?mount=/sine.mp3&mode=updinfo&song=Sine%20Artist%20-%20Sine%20Song" || true
sleep 2   # let the mount fill its burst buffer

export SV_RADIO_MP3="http://127.0.0.1:$port/sine.mp3"
export SV_RADIO_SILENT="http://127.0.0.1:$silent_port/silent.mp3"
export SV_RADIO_FREQ=$freq
export SV_RADIO_OUT=$(winpath out)
export SV_RADIO_CYCLES=${SV_RADIO_CYCLES:-6}
if [ -f "$SV_SOURCE_DIR/DSFilters/KwHttpRadio/src/HttpFilesSaver.cpp" ]; then
  export SV_RADIO_SAVER=1
fi
export WINEDEBUG=-all
"$SV_SOURCE_DIR/scripts/wine-run.sh" "$SV_BIN_DIR/dslib_radio_tests.exe" --gtest_brief=1 ${SV_RADIO_GTEST:-}
