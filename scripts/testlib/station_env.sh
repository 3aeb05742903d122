# Sourced first by the scripts that run a test program against stations on loopback:
#   source station_env.sh <work folder name> [subfolder ...]
# Sets up the build's environment and Wine prefix (and a display when SV_RADIO_XVFB=1), makes
# a fresh work folder below the build tree with log/ and the subfolders and enters it, and
# gives: winpath (a Linux path as Wine sees it), the array `pids` of background processes
# ended on exit, the loopback helpers of icecast.sh (free_port, wait_port, start_icecast),
# sine_mp3 and feed_mount.
set -u
export SV_BUILD=${SV_BINARY_DIR:?}
source "${SV_SOURCE_DIR:?}/scripts/env.sh"
[ -f "$WINEPREFIX/system.reg" ] || "$SV_ROOT/scripts/wine-prefix.sh" >&2
if [ "${SV_RADIO_XVFB:-0}" = 1 ]; then
  source "$SV_ROOT/scripts/xvfb.sh" >/dev/null 2>&1 || true
fi
work="$SV_BINARY_DIR/${1:?work folder name}"
shift
rm -rf "$work"
mkdir -p "$work/log"
for sub in "$@"; do mkdir -p "$work/$sub"; done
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
  icecast_cleanup
  if [ -n "${SV_XVFB_PID:-}" ]; then kill "$SV_XVFB_PID" 2>/dev/null; fi
}
trap cleanup EXIT
source "$SV_SOURCE_DIR/scripts/testlib/icecast.sh"

# sine_mp3 <name> <channels> <Hz>: 10 s of a sine made with sox as <name>.wav and, at
# 128 kbit/s without a Xing frame or a tag, <name>.mp3.
sine_mp3() {
  sox -q -n -r 44100 -c "$2" -b 16 "$1.wav" synth 10 sine "$3" vol 0.5 &&
    ffmpeg -nostdin -loglevel error -y -i "$1.wav" -b:a 128k -write_xing 0 -id3v2_version 0 "$1.mp3"
}
# feed_mount <file> <mount> <log>: ffmpeg sends the MP3 file round and round at its pace to
# icecast's mount (after start_icecast).
feed_mount() {
  ffmpeg -nostdin -loglevel error -re -stream_loop -1 -i "$1" -c copy -content_type audio/mpeg -f mp3 \
    "icecast://source:srcpw@127.0.0.1:$icecast_port/$2" > "$3" 2>&1 &
  pids+=($!)
}
