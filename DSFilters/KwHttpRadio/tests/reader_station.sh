#!/usr/bin/env bash
# Runs the radio filter module against stations on loopback: icecast2 with an MP3 mount
# (fed by ffmpeg, titles changed through the admin metadata call) and an Ogg mount (a
# chain of titles with their own comments), and the scripted ICY server for faults.
# Registers the module with regsvr32 first; checks the recordings with mpg123 and ogginfo.
# Everything started here is stopped on exit.
set -u
here=$(cd "$(dirname "$0")" && pwd)
export SV_BUILD=${SV_BINARY_DIR:?}
source "${SV_SOURCE_DIR:?}/scripts/env.sh"
[ -f "$WINEPREFIX/system.reg" ] || "$SV_ROOT/scripts/wine-prefix.sh" >&2
work="$SV_BINARY_DIR/KwHttpRadio_station"
rm -rf "$work"
mkdir -p "$work/log" "$work/out"
cd "$work"
winpath() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pids=()
ax="$SV_BIN_DIR/KwHttpRadio.ax"
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  icecast_cleanup
  wine_tool regsvr32 /s /u "$(winpath "$ax")" >/dev/null 2>&1
}
trap cleanup EXIT
source "$SV_SOURCE_DIR/scripts/testlib/icecast.sh"

# ---- registration -------------------------------------------------------------------
clsid='{D5812EF0-F6AD-4BD5-A08B-9463F58A945F}'
wine_tool regsvr32 /s "$(winpath "$ax")" >/dev/null 2>&1 || fail "regsvr32"
wine_tool reg query "HKCR\\CLSID\\$clsid\\InprocServer32" 2>/dev/null | tr -d '\r' | grep -qi 'KwHttpRadio.ax' || fail "COM server entry"
wine_tool reg query "HKCR\\CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}\\Instance\\$clsid" 2>/dev/null | tr -d '\r' |
  grep -q 'FriendlyName *REG_SZ *KW Http Radio$' || fail "filter entry"

# ---- sources ------------------------------------------------------------------------
# A tone under noise: no two seconds alike, so the correlation finds one place.
ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=330:duration=10,volume=0.4" \
  -f lavfi -i "anoisesrc=d=10:a=0.15:seed=11" -filter_complex "[0][1]amix=inputs=2:normalize=0" \
  -ar 44100 -ac 2 -b:a 128k -write_xing 0 -id3v2_version 0 source.mp3 || fail "source mp3"
ffmpeg -nostdin -loglevel error -y -i source.mp3 -f s16le -ac 2 -ar 44100 source_mp3.raw
for i in 1 2 3; do
  ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=$((200 + 110 * i)):duration=4,volume=0.4" \
    -f lavfi -i "anoisesrc=d=4:a=0.15:seed=$i" -filter_complex "[0][1]amix=inputs=2:normalize=0" \
    -ar 44100 -ac 2 -c:a pcm_s16le "t$i.wav"
  oggenc -Q -b 128 -a "Ogg Artist $i" -t "Ogg Song $i" -o "t$i.ogg" "t$i.wav"
done
cat t1.ogg t2.ogg t3.ogg > chain.ogg
# Another rate and channel count: 22.05 kHz mono, two titles (the mount repeats them).
for i in 1 2; do
  ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=$((400 + 120 * i)):duration=4,volume=0.4" \
    -ar 22050 -ac 1 -c:a pcm_s16le "mono$i.wav"
  oggenc -Q -b 64 -a "Mono Artist" -t "Mono Song $i" -o "mono$i.ogg" "mono$i.wav"
done
cat mono1.ogg mono2.ogg > mono.ogg
oggdec -Q -R -o source_ogg.raw chain.ogg
# Other bitrates for the acceptance and buffer tests: 256 and 320 kbit/s (48 kHz), and
# 32 kbit/s noise, whose every 4 KiB read decodes to more than half a second of sound.
ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=500:duration=6,volume=0.4" -ar 44100 -ac 2 \
  -b:a 256k -write_xing 0 -id3v2_version 0 s256.mp3 || fail "source 256k"
ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=700:duration=6,volume=0.4" -ar 48000 -ac 2 \
  -b:a 320k -write_xing 0 -id3v2_version 0 s320.mp3 || fail "source 320k"
ffmpeg -nostdin -loglevel error -y -f lavfi -i "anoisesrc=d=20:a=0.4:seed=5:color=pink" -ar 44100 -ac 2 \
  -b:a 32k -write_xing 0 -id3v2_version 0 n32.mp3 || fail "source 32k"
ffmpeg -nostdin -loglevel error -y -i n32.mp3 -f s16le -ac 2 -ar 44100 n32.raw

# ---- scripted ICY server ------------------------------------------------------------
python3 "$here/reader_icy_server.py" "$work/fault.port" source.mp3 s256=s256.mp3 s320=s320.mp3 n32=n32.mp3 &
fault_pid=$!
pids+=($fault_pid)

# ---- icecast2 -----------------------------------------------------------------------
start_icecast 5 || fail "icecast2 did not start"
port=$icecast_port
ffmpeg -nostdin -loglevel error -re -stream_loop -1 -i source.mp3 -c copy -content_type audio/mpeg -f mp3 \
  "icecast://source:srcpw@127.0.0.1:$port/radio.mp3" > log/ffmpeg.out 2>&1 &
pids+=($!)
ffmpeg -nostdin -loglevel error -re -stream_loop -1 -i s320.mp3 -c copy -content_type audio/mpeg -f mp3 \
  "icecast://source:srcpw@127.0.0.1:$port/radio320.mp3" > log/ffmpeg320.out 2>&1 &
pids+=($!)
# Ogg files sent at their own pace with the source protocol (HTTP PUT): the chain, and
# the mono title.
ogg_source() {
python3 - "$port" "$1" "$2" "$3" > "log/oggsource_$2.out" 2>&1 <<'EOF' &
import base64, socket, sys, time
port, path, mount, kbps = int(sys.argv[1]), sys.argv[2], sys.argv[3], int(sys.argv[4])
data = open(path, "rb").read()
rate = kbps * 1000 / 8 * 1.1
s = socket.create_connection(("127.0.0.1", port))
auth = base64.b64encode(b"source:srcpw").decode()
s.sendall(("PUT /%s HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic %s\r\n"
           "Content-Type: application/ogg\r\nIce-Public: 0\r\n\r\n" % (mount, auth)).encode())
time.sleep(0.3)
while True:
    for at in range(0, len(data), 4096):
        s.sendall(data[at:at + 4096])
        time.sleep(4096 / rate)
EOF
pids+=($!)
}
ogg_source chain.ogg radio.ogg 128
ogg_source mono.ogg mono.ogg 64
# Titles of the MP3 mount change every 2.5 s.
(
  n=1
  while true; do
    curl -s -o /dev/null -u admin:adminpw \
      "http://127.0.0.1:$port/admin/metadata?mount=/radio.mp3&mode=updinfo&song=Station%20Artist%20$n%20-%20Song%20$n"
    n=$((n + 1)); sleep 2.5
  done
) &
pids+=($!)
# The scripted server's port, once it has bound one (a machine loaded several times over can take
# seconds to start it; only a hang reaches the bound).
deadline=$((SECONDS + 180))
while [ ! -f "$work/fault.port" ] && kill -0 "$fault_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
  sleep 0.1
done
sleep 2   # let the mounts fill their burst buffers

export SV_RADIO_FAULT="http://127.0.0.1:$(cat "$work/fault.port")"
export SV_RADIO_MP3="http://127.0.0.1:$port/radio.mp3"
export SV_RADIO_OGG="http://127.0.0.1:$port/radio.ogg"
export SV_RADIO_OGG_MONO="http://127.0.0.1:$port/mono.ogg"
export SV_RADIO_MP3_48K="http://127.0.0.1:$port/radio320.mp3"
export SV_RADIO_N32_REF=$(winpath n32.raw)
export SV_RADIO_MP3_REF=$(winpath source_mp3.raw)
export SV_RADIO_OGG_REF=$(winpath source_ogg.raw)
export SV_RADIO_OUT=$(winpath out)
export SV_RADIO_CYCLES=${SV_RADIO_CYCLES:-5}
export WINEDEBUG=-all
"$SV_SOURCE_DIR/scripts/wine-run.sh" "$SV_BIN_DIR/KwHttpRadio_station_tests.exe" --gtest_brief=1 ${SV_RADIO_GTEST:-} ||
  fail "station tests"

# ---- recordings ---------------------------------------------------------------------
if [ -f "$SV_SOURCE_DIR/DSFilters/KwHttpRadio/src/HttpFilesSaver.cpp" ]; then
  shopt -s nullglob
  mp3s=(out/mp3/*.mp3)
  [ ${#mp3s[@]} -ge 2 ] || fail "MP3 recordings: ${#mp3s[@]} files"
  for f in "${mp3s[@]}"; do
    echo "recorded: $f ($(stat -c %s "$f") bytes)"
    case "$(basename "$f")" in "Station Artist "*" - Song "*.mp3) ;; *) fail "MP3 file name: $f" ;; esac
    mpg123 -t -q "$f" 2> log/mpg123.err || fail "mpg123 -t $f"
    grep -qi 'error' log/mpg123.err && fail "mpg123 -t $f: $(cat log/mpg123.err)"
    [ "$(tail -c 128 "$f" | head -c 3)" = TAG ] || fail "no ID3v1 tag: $f"
    title=$(tail -c 125 "$f" | head -c 30 | tr -d '\0')
    artist=$(tail -c 95 "$f" | head -c 30 | tr -d '\0')
    [ "$(basename "$f" .mp3)" = "$artist - $title" ] || fail "tag of $f: '$artist' '$title'"
  done
  for f in out/reused/*; do
    echo "recorded: $f ($(stat -c %s "$f") bytes)"
    case "$f" in
      *.mp3) mpg123 -t -q "$f" 2> log/mpg123.err || fail "mpg123 -t $f" ;;
      *.ogg) ogginfo "$f" > log/ogginfo.out 2>&1 || fail "ogginfo $f: $(grep -i -m3 'warn\|error' log/ogginfo.out)" ;;
    esac
  done
  oggs=(out/ogg/*.ogg)
  [ ${#oggs[@]} -ge 1 ] || fail "Ogg recordings: ${#oggs[@]} files"
  for f in "${oggs[@]}"; do
    echo "recorded: $f ($(stat -c %s "$f") bytes)"
    ogginfo "$f" > log/ogginfo.out 2>&1 || fail "ogginfo $f: $(grep -i -m3 'warn\|error' log/ogginfo.out)"
    case "$(basename "$f")" in "Ogg Artist "*" - Ogg Song "*.ogg) ;; *) fail "Ogg file name: $f" ;; esac
  done
else
  echo "file savers not in this tree: recordings not checked"
fi

[ "$failures" -eq 0 ] && echo "station checks passed"
exit $((failures > 0))
