#!/usr/bin/env bash
# The internet radio page against icecast2 on loopback: an MP3 mount at 128 kbit/s (titles
# "Station Artist N - Song N" set through the admin URL every 2.5 s). The page adds, plays
# and records the station; the title files are checked with mpg123 and id3v2.
SV_RADIO_XVFB=1 source "${SV_SOURCE_DIR:?}/Sonvix/Radio/tests/radio_script_env.sh" radio_form_live out
source "$SV_SOURCE_DIR/Sonvix/Radio/tests/radio_live_station.sh"

titled_mp3_station 2 || exit 1
# A second station: a small ICY server streaming the same MP3 until SV_RADIO_KILL appears;
# then it drops the listener, and later listeners get the ICY reply and no data.
cat > icy.py <<'PY'
import os, socket, sys, threading, time
port, path, kill = int(sys.argv[1]), sys.argv[2], sys.argv[3]
data = open(path, "rb").read()
srv = socket.socket(); srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(("127.0.0.1", port)); srv.listen(8)
def serve(c):
    try:
        c.recv(4096)
        c.sendall(b"ICY 200 OK\r\nicy-name:Lost Radio\r\nicy-br:128\r\ncontent-type:audio/mpeg\r\n\r\n")
        if os.path.exists(kill):
            print("listener after the stop: no data", flush=True); return
        at = 0
        while not os.path.exists(kill):
            c.sendall(data[at:at + 4000]); at = (at + 4000) % len(data); time.sleep(0.25)
        print("source stopped", flush=True)
    except OSError:
        pass
    finally:
        c.close()
while True:
    c, _ = srv.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
PY
icy_port=$(free_port)
python3 -u icy.py "$icy_port" s128.mp3 "$work/kill-now" > log/icy.out 2>&1 &
pids+=($!)
wait_port "$icy_port" || fail "icy server"
change_titles
radio_wait_mounts s128.mp3 || exit 1
sleep 2

export SV_RADIO_MP3_128="http://127.0.0.1:$port/s128.mp3"
export SV_RADIO_OUT=$(winpath out)
export SV_RADIO_MP3_64="http://127.0.0.1:$icy_port/lost"
export SV_RADIO_KILL=$(winpath "$work/kill-now")
export WINEDEBUG=-all
"$SV_SOURCE_DIR/scripts/wine-run.sh" "$SV_BIN_DIR/radio_form_live_tests.exe" --gtest_brief=1 || fail "page test"

find out -type f | sort > log/files.txt
cat log/files.txt
# "PathNaming" 1: Artist\Title.mp3, one file per title; the titles inside the recording
# (not the first and the last, which the start and the stop cut) are complete.
n=$(grep -cE '^out/Station Artist [0-9]+/Song [0-9]+\.mp3$' log/files.txt)
[ "$n" -ge 3 ] || fail "$n title files"
grep -vE '^out/Station Artist [0-9]+/Song [0-9]+\.mp3$' log/files.txt | grep -q . && fail "unexpected names"
check_mp3_titles
echo "--- icy server"; cat log/icy.out
if [ "$failures" -ne 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "all checks passed ($n title files)"
