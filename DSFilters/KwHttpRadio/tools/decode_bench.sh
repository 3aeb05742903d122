#!/usr/bin/env bash
# Decoding speed of the radio filter's decoders against the tools a user would run, whole
# processes in alternating pairs after a warm-up (scripts/bench/pairs.py; the wineserver's
# processor time counts for the project): KwHttpRadioDecode.exe (Wine's ACM MP3 codec through
# the MP3 decoder; the Vorbis decoder without the live pause between pages) writing the PCM
# to NUL, against mpg123 -w /dev/null and oggdec -o /dev/null, on 5 minutes of 128 kbit/s.
#   SV_BUILD=<build dir> bash DSFilters/KwHttpRadio/tools/decode_bench.sh [pairs = 5] [minutes = 5]
# BENCH_CPUS=0,1 runs everything on those processors (two cores, scripts/bench/pairs.py);
# DECODE_BEFORE=<another
# KwHttpRadioDecode.exe> also times that build against this one on the MP3 (before/after).
# Last, the counting build (KwHttpRadioDecodeCount.exe) tells the bytes memcpy/memmove copied
# per byte of PCM while decoding; copies inside DLLs (Wine's ACM codec, the C runtime) are
# not seen by it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export SV_BUILD=${SV_BUILD:-$(cd "$here/../../.." && pwd)/build}
source "$here/../../../scripts/env.sh"
bin=$SV_BUILD/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
secs=$(( ${2:-5} * 60 ))
winpath() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }
ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=330:duration=$secs,volume=0.4" \
  -f lavfi -i "anoisesrc=d=$secs:a=0.1:seed=3" -filter_complex "[0][1]amix=inputs=2:normalize=0" \
  -ar 44100 -ac 2 "$work/src.wav"
lame --quiet -b 128 "$work/src.wav" "$work/a.mp3"
oggenc -Q -b 128 -o "$work/a.ogg" "$work/src.wav"
rm -f "$work/src.wav"
wineserver -p 2>/dev/null || true
dec="wine '$bin/KwHttpRadioDecode.exe'"
if [ -n "${DECODE_BEFORE:-}" ]; then
  echo "== MP3, $secs s: the other build against this one"
  python3 "$SV_ROOT/scripts/bench/pairs.py" -n "${1:-5}" \
    "other build" "wine '$DECODE_BEFORE' mp3 '$(winpath "$work/a.mp3")' NUL >/dev/null 2>&1" \
    "this build" "$dec mp3 '$(winpath "$work/a.mp3")' NUL >/dev/null 2>&1"
fi
echo "== MP3, $secs s at 128 kbit/s"
python3 "$SV_ROOT/scripts/bench/pairs.py" -n "${1:-5}" \
  "KwHttpRadioDecode mp3" "$dec mp3 '$(winpath "$work/a.mp3")' NUL >/dev/null 2>&1" \
  "mpg123 -q -w /dev/null" "mpg123 -q -w /dev/null '$work/a.mp3'"
echo "== Ogg Vorbis, $secs s at about 128 kbit/s"
python3 "$SV_ROOT/scripts/bench/pairs.py" -n "${1:-5}" \
  "KwHttpRadioDecode ogg" "$dec ogg '$(winpath "$work/a.ogg")' NUL >/dev/null 2>&1" \
  "oggdec -Q -o /dev/null" "oggdec -Q -o /dev/null '$work/a.ogg'"
count=$bin/KwHttpRadioDecodeCount.exe
if [ -f "$count" ]; then
  echo "== Bytes copied while decoding (memcpy/memmove linked into the tool; not Wine's codec)"
  wine "$count" mp3 "$(winpath "$work/a.mp3")" NUL ogg "$(winpath "$work/a.ogg")" NUL 2>/dev/null |
    tr -d '\r' | grep -E '^(Z:|copied)'
fi
