#!/usr/bin/env bash
# Figures of the radio reader (run by hand from a configured build):
#   SV_BUILD=<build dir> bash DSFilters/KwHttpRadio/tools/reader_bench.sh [stations] [seconds]
# Data path throughput (metadata stripping and recording), then the processor time of N
# live 128 kbit/s stations (the scripted ICY server on loopback, real time) for S seconds:
# the filters in one process under Wine against N streamripper processes on the same
# station, in alternating pairs (scripts/bench/pairs.py): processor time of the whole
# process tree plus the wineserver's share for the project; per station = cpu / S / N.
# READER_BEFORE=<another KwHttpRadioReaderBench.exe> also times that build against this one.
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
n=${1:-8} secs=${2:-20}
url="http://127.0.0.1:$(cat "$work/port")/ok/8192/4/16000"
wineserver -p 2>/dev/null || true
echo "$n stations of 128 kbit/s for $secs s each side (per station and core: cpu / $secs / $n)"
if [ -n "${READER_BEFORE:-}" ]; then
  python3 "$SV_ROOT/scripts/bench/pairs.py" -n "${3:-3}" --warmup 0 \
    "other build" "wine '$READER_BEFORE' station '$url' $n $secs" \
    "this build" "wine '$bin/KwHttpRadioReaderBench.exe' station '$url' $n $secs"
fi
python3 "$SV_ROOT/scripts/bench/pairs.py" -n "${3:-3}" --warmup 0 --before "rm -rf '$work/sr'" \
  "KwHttpRadio (Wine)" "wine '$bin/KwHttpRadioReaderBench.exe' station '$url' $n $secs" \
  "streamripper" "for i in \$(seq $n); do streamripper '$url' -d '$work/sr/'\$i -l $secs --quiet >/dev/null 2>&1 & done; wait"
