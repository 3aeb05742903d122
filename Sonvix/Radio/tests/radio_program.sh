#!/usr/bin/env bash
# The internet radio in the real Sonvix2.exe against icecast2 on loopback: an MP3 mount at
# 128 kbit/s (titles "Station Artist N - Song N" set through the admin URL every 2.5 s), the
# same sound on a mount whose title stays, an Ogg mount (a chain of three titles sent with
# the source protocol, announced as "Ogg Testradio"), and three addresses that are no
# station: a web server's HTML page, a port nobody listens on, and a server that takes the
# connection and says nothing.
# radio_program_tests drives the program by real input; then every recording is checked:
# MP3 files with mpg123 (no complaint), a frame walk (a header first, whole frames up to the
# ID3v1 tag) and id3v2; Ogg files with ogginfo and vorbiscomment.
SV_RADIO_XVFB=1 source "${SV_SOURCE_DIR:?}/Sonvix/Radio/tests/radio_script_env.sh" radio_program out www
source "$SV_SOURCE_DIR/Sonvix/Radio/tests/radio_live_station.sh"

titled_mp3_station 3 || exit 1
radio_ogg_chain radio.ogg "Ogg Testradio"
change_titles
# A mount whose title stays "Steady Artist - Steady Song" (set once its source is on).
radio_mount s128.mp3 steady.mp3
titled=0
for _ in $(seq 100); do
  curl -s -u admin:adminpw \
    "http://127.0.0.1:$port/admin/metadata?mount=/steady.mp3&mode=updinfo&song=Steady%20Artist%20-%20Steady%20Song" |
    grep -q successful && { titled=1; break; }
  sleep 0.2
done
[ $titled = 1 ] || fail "no title on the steady mount"

# A web page where a station was expected.
printf '<html><head><title>Willkommen</title></head><body>Keine Radiostation hier.</body></html>\n' > www/index.html
web_port=$(free_port)
python3 -m http.server "$web_port" --bind 127.0.0.1 --directory www > log/web.out 2>&1 &
pids+=($!)
# A server that takes connections and never answers.
silent_port=$(free_port)
python3 - "$silent_port" > log/silent.out 2>&1 <<'PY' &
import socket, sys, time
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen(8)
held = []
while True:
    c, _ = s.accept()
    held.append(c)
PY
pids+=($!)
refused_port=$(free_port)
wait_port "$web_port" && wait_port "$silent_port" || fail "helper servers"
radio_wait_mounts s128.mp3 radio.ogg steady.mp3 || exit 1
sleep 2

# The program's station list from earlier runs goes (the list is the user's data).
find "$WINEPREFIX/drive_c/users" -path '*Sonvix*' -name 'Station*.pls' -delete 2>/dev/null
export SV_RADIO_MP3_128="http://127.0.0.1:$port/s128.mp3"
export SV_RADIO_OGG="http://127.0.0.1:$port/radio.ogg"
export SV_RADIO_STEADY="http://127.0.0.1:$port/steady.mp3"
export SV_RADIO_HTML="http://127.0.0.1:$web_port/index.html"
export SV_RADIO_SILENT="http://127.0.0.1:$silent_port/stream"
export SV_RADIO_REFUSED="http://127.0.0.1:$refused_port/stream"
export SV_RADIO_OUT=$(winpath out)
"$SV_SOURCE_DIR/scripts/wine-run.sh" "$SV_BIN_DIR/radio_program_tests.exe" --gtest_brief=1 || fail "program test"

find out -type f | sort > log/files.txt
cat log/files.txt
grep -vE '^out/[A-Za-z]+/(Station Artist [0-9]+/Song [0-9]+\.mp3|Steady Artist/Steady Song\.mp3|Ogg Artist [1-3]/Ogg Song [1-3](\([0-9]+\))?\.ogg)$' \
  log/files.txt | grep -q . && fail "unexpected names"
# Three titles recorded, one saved, one cut by the end of the program, and the schedule's.
n=$(grep -cE '\.mp3$' log/files.txt)
[ "$n" -ge 5 ] || fail "$n MP3 title files"
check_mp3_titles
# Every MP3 file: a frame header first, whole frames after it up to the tag.
python3 - log/files.txt <<'PY' || fail "frame walk"
import sys
def frame_length(b):
    if len(b) < 4 or b[0] != 0xFF or (b[1] & 0xE0) != 0xE0:
        return 0
    version, layer = (b[1] >> 3) & 3, 4 - ((b[1] >> 1) & 3)
    rates = {3: [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0],
             2: [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0]}
    kbps = rates[3 if version == 3 else 2][b[2] >> 4] if layer == 3 and version != 1 else 0
    hz = {3: [44100, 48000, 32000], 2: [22050, 24000, 16000], 0: [11025, 12000, 8000]}.get(version, [0, 0, 0])
    hz = hz[(b[2] >> 2) & 3] if ((b[2] >> 2) & 3) < 3 else 0
    if not kbps or not hz:
        return 0
    return (144 if version == 3 else 72) * kbps * 1000 // hz + ((b[2] >> 1) & 1)
bad = 0
for name in open(sys.argv[1]).read().splitlines():
    if not name.endswith('.mp3'):
        continue
    data = open(name, 'rb').read()
    if data[-128:-125] != b'TAG':
        print(name, 'has no ID3v1 tag at its end'); bad += 1; continue
    at, frames = 0, 0
    while at < len(data) - 128:
        n = frame_length(data[at:at + 4])
        if n == 0:
            break
        at, frames = at + n, frames + 1
    if at != len(data) - 128 or frames == 0:
        print(name, 'is no run of whole frames: walk stops at', at, 'of', len(data) - 128, 'after', frames, 'frames')
        bad += 1
sys.exit(1 if bad else 0)
PY
# The file the program's end cut: the newest of the first test, complete and tagged like the others.
last=$(find out/RecordsTitlesByRealInput -name '*.mp3' -printf '%T@ %p\n' | sort -n | tail -1 | cut -d' ' -f2-)
echo "last file: $last ($(stat -c %s "$last") bytes)"
[ "$(tail -c 128 "$last" | head -c 3)" = TAG ] || fail "the last file has no ID3v1 tag"
# The user's recording after the planner's end: one title file of at least 10 s of sound.
steady="out/PastPlannerLeavesTheUsersRecording/Steady Artist/Steady Song.mp3"
samples=$(($(mpg123 -q -s "$steady" 2>/dev/null | wc -c) / 4))
echo "the user's recording after the planner: $samples samples"
[ "$samples" -ge $((10 * 44100)) ] || fail "$samples samples in $steady"
m=$(grep -cE '\.ogg$' log/files.txt)
[ "$m" -ge 2 ] || fail "$m Ogg title files"
while read -r f; do
  ogginfo "$f" > log/ogginfo.out 2>&1 || fail "ogginfo $f: $(grep -i -m3 'warn\|error' log/ogginfo.out)"
  title=$(basename "$f" .ogg); title=${title%(*}
  vorbiscomment -l "$f" | grep -qx "title=$title" || fail "Ogg title comment of $f"
done < <(grep -E '\.ogg$' log/files.txt)
if [ "$failures" -ne 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "all checks passed ($n MP3 and $m Ogg title files)"
