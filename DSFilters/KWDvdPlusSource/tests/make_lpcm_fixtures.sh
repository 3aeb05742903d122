#!/usr/bin/env bash
# Authors a small PAL DVD folder with LPCM audio of several layouts, one title set each:
# 1: 16-bit stereo, 2: 24-bit stereo, 3: 24-bit mono, 4: 16-bit 6 channels, 5: 24-bit 6 channels.
#   make_lpcm_fixtures.sh <output folder>     (makes <out>/lpcm/VIDEO_TS; nothing when it exists)
set -euo pipefail
out=${1:?output folder}
mkdir -p "$out"
out=$(cd "$out" && pwd)
[ -f "$out/lpcm/VIDEO_TS/VIDEO_TS.IFO" ] && exit 0
work=$(mktemp -d "$out/work.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# clip <name> <channels> <sample format>: 1.5 s, a different tone and some noise per channel
clip() {
  local name=$1 ch=$2 fmt=$3 expr="" i
  for ((i = 0; i < ch; i++)); do
    expr+="${expr:+|}0.4*sin($((300 + 110 * i))*2*PI*t)+0.05*random($i)"
  done
  ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "testsrc=size=720x576:rate=25:duration=1.5" \
    -f lavfi -i "aevalsrc=$expr:s=48000:d=1.5" -map 0:v -map 1:a -target pal-dvd \
    -c:a pcm_dvd -ac "$ch" -sample_fmt "$fmt" -shortest "$name.mpg" 2>/dev/null
}
clip l1 2 s16
clip l2 2 s32
clip l3 1 s32
clip l4 6 s16
clip l5 6 s32
{
  echo "<dvdauthor dest=\"$out/lpcm\"><vmgm/>"
  for n in 1 2 3 4 5; do
    echo "<titleset><titles><video format=\"pal\"/><audio lang=\"de\"/><pgc><vob file=\"l$n.mpg\"/></pgc></titles></titleset>"
  done
  echo "</dvdauthor>"
} > lpcm.xml
VIDEO_FORMAT=PAL dvdauthor -x lpcm.xml >/dev/null 2>&1
