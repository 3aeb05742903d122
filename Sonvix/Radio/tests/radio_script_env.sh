# Sourced first by the radio test scripts:
#   source radio_script_env.sh <work folder name> [subfolder ...]
# Everything station_env.sh gives, and: fail (counts in `failures`), radio_mp3, radio_mount
# and radio_ogg_chain.
source "${SV_SOURCE_DIR:?}/scripts/testlib/station_env.sh" "$@"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
export WINEDEBUG=-all

# Sources for icecast's mounts (after start_icecast).
# radio_mp3 <file> <kbit/s> <noise seed>: 10 s of a tone with noise as MP3, no Xing frame, no tag.
radio_mp3() {
  ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=440:duration=10,volume=0.4" \
    -f lavfi -i "anoisesrc=d=10:a=0.1:seed=$3" -filter_complex "[0][1]amix=inputs=2:normalize=0" \
    -ar 44100 -ac 2 -b:a "$2k" -write_xing 0 -id3v2_version 0 "$1" || fail "source $1"
}
# radio_mount <file> <mount>: ffmpeg sends the MP3 file round and round at its pace.
radio_mount() {
  ffmpeg -nostdin -loglevel error -re -stream_loop -1 -i "$1" -c copy -content_type audio/mpeg -f mp3 \
    "icecast://source:srcpw@127.0.0.1:$icecast_port/$2" > "log/ffmpeg-$2.out" 2>&1 &
  pids+=($!)
}
# radio_wait_mounts <mount>...: waits until icecast lists every mount (its source is on); a
# source can take many seconds to come up on a loaded machine, so only a hang reaches the
# bound (about 180 s).
radio_wait_mounts() {
  local m status missing
  for _ in $(seq 1800); do
    status=$(curl -s --max-time 2 -u admin:adminpw "http://127.0.0.1:$icecast_port/admin/listmounts" || true)
    missing=""
    for m in "$@"; do [[ $status == *"\"/$m\""* ]] || missing+=" $m"; done
    [ -z "$missing" ] && return 0
    sleep 0.1
  done
  fail "mounts without a source:$missing"
  return 1
}
# radio_ogg_chain <mount> [name]: three Ogg titles ("Ogg Artist N" / "Ogg Song N", 4 s each)
# chained, sent with the source protocol at the pace of their sound (12 s), whatever rate the
# encoder chose; with a name the server announces it as the station's name (icy-name).
radio_ogg_chain() {
  local i
  for i in 1 2 3; do
    ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=$((200 + 110 * i)):duration=4,volume=0.4" \
      -ar 44100 -ac 2 -c:a pcm_s16le "t$i.wav"
    oggenc -Q -b 128 -a "Ogg Artist $i" -t "Ogg Song $i" -o "t$i.ogg" "t$i.wav"
  done
  cat t1.ogg t2.ogg t3.ogg > chain.ogg
  python3 - "$icecast_port" chain.ogg "$1" 12 "${2:-}" > log/oggsource.out 2>&1 <<'PY' &
import base64, socket, sys, time
port, path, mount, seconds, name = int(sys.argv[1]), sys.argv[2], sys.argv[3], float(sys.argv[4]), sys.argv[5]
data = open(path, "rb").read()
rate = len(data) / seconds * 1.05
s = socket.create_connection(("127.0.0.1", port))
auth = base64.b64encode(b"source:srcpw").decode()
s.sendall(("PUT /%s HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic %s\r\n"
           "Content-Type: application/ogg\r\nIce-Public: 0\r\n%s\r\n" % (mount, auth,
           "Ice-Name: %s\r\n" % name if name else "")).encode())
time.sleep(0.3)
while True:
    for at in range(0, len(data), 4096):
        s.sendall(data[at:at + 4096])
        time.sleep(4096 / rate)
PY
  pids+=($!)
}
