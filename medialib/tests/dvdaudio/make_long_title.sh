#!/usr/bin/env bash
# Authors a PAL DVD folder with one long title for the encoder's run-time tests and its
# benchmark: a plain picture, MP2 stereo at 440 Hz.
#   make_long_title.sh <output folder> [seconds, default 60]   (makes <out>/long/VIDEO_TS)
set -euo pipefail
out=${1:?output folder}
secs=${2:-60}
mkdir -p "$out"
out=$(cd "$out" && pwd)
[ -f "$out/long/VIDEO_TS/VIDEO_TS.IFO" ] && exit 0
work=$(mktemp -d "$out/work.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "color=c=navy:size=720x576:rate=25:duration=$secs" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$secs" -map 0:v -map 1:a -target pal-dvd \
  -b:v 1500k -c:a:0 mp2 -ac 2 -b:a 192k -shortest long.mpg
cat > long.xml <<XML
<dvdauthor dest="$out/long"><vmgm/><titleset><titles><video format="pal"/><audio lang="de"/>
<pgc><vob file="long.mpg"/></pgc></titles></titleset></dvdauthor>
XML
VIDEO_FORMAT=PAL dvdauthor -x long.xml >/dev/null 2>&1
