#!/usr/bin/env bash
# Figures of the radio reader (run by hand from a configured build):
#   SV_BUILD=<build dir> bash DSFilters/KwHttpRadio/tools/reader_bench.sh [stations] [seconds]
# Data path throughput (metadata stripping and recording), then processor time and memory
# per 128 kbit/s station against the scripted ICY server on loopback.
set -u
here=$(cd "$(dirname "$0")" && pwd)
export SV_BUILD=${SV_BUILD:-$(cd "$here/../../.." && pwd)/build}
source "$here/../../../scripts/env.sh"
bin=$SV_BUILD/bin
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid"; rm -rf "$work"' EXIT
winpath() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }
ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=330:duration=60" -ar 44100 -ac 2 -b:a 128k \
  -write_xing 0 -id3v2_version 0 "$work/source.mp3"
mkdir -p "$work/rec"
"$SV_ROOT/scripts/wine-run.sh" "$bin/KwHttpRadioReaderBench.exe" path "$(winpath "$work/source.mp3")" "$(winpath "$work/rec")" 512
python3 "$here/../tests/reader_icy_server.py" "$work/port" "$work/source.mp3" &
pid=$!
for _ in $(seq 50); do [ -f "$work/port" ] && break; sleep 0.1; done
"$SV_ROOT/scripts/wine-run.sh" "$bin/KwHttpRadioReaderBench.exe" station \
  "http://127.0.0.1:$(cat "$work/port")/ok/8192/4/16000" "${1:-8}" "${2:-20}"
