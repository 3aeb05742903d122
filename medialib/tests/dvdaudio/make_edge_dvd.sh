#!/usr/bin/env bash
# Authors a DVD folder whose titles have short chapters, one title set per audio kind:
# AC-3 stereo, LPCM stereo and MP2 stereo, each a sweeping tone (a sample lost or repeated
# anywhere shows in a comparison). Chapter marks lie between GOPs, as a disc's do.
#   make_edge_dvd.sh <output folder> <name> <ac3 s> <lpcm s> <mp2 s> [chapter seconds, default 3.6,
#                    or one for each title: "16.5 20 20"]
# Makes <out>/<name>/VIDEO_TS; does nothing when it exists.
set -euo pipefail
out=${1:?output folder}; name=${2:?name}
secs=("${3:?}" "${4:?}" "${5:?}")
read -r -a steps <<<"${6:-3.6}"
[ ${#steps[@]} -ge 3 ] || steps=("${steps[0]}" "${steps[0]}" "${steps[0]}")
mkdir -p "$out"
out=$(cd "$out" && pwd)
[ -f "$out/$name/VIDEO_TS/VIDEO_TS.IFO" ] && exit 0
work=$(mktemp -d "$out/work.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
codecs=(ac3 pcm_s16be mp2)
xml="<dvdauthor dest=\"$out/$name\"><vmgm/>"
for i in 0 1 2; do
  s=${secs[$i]}
  ffmpeg -nostdin -hide_banner -loglevel fatal -y \
    -f lavfi -i "testsrc=size=720x576:rate=25:duration=$s" \
    -f lavfi -i "aevalsrc=0.4*sin(2*PI*(300+40*t)*t)|0.3*sin(2*PI*(500+25*t)*t+1):s=48000:d=$s" \
    -map 0:v -map 1:a -target pal-dvd -b:v 1500k -c:a:0 "${codecs[$i]}" -ac 2 \
    $([ "${codecs[$i]}" = pcm_s16be ] || echo -b:a 192k) -shortest "t$i.mpg"
  marks=$(awk -v s="$s" -v st="${steps[$i]}" 'BEGIN { m = "0"; for (t = st; t < s - 1; t += st) m = m "," t; print m }')
  xml="$xml<titleset><titles><video format=\"pal\"/><audio lang=\"de\"/><pgc><vob file=\"t$i.mpg\" chapters=\"$marks\"/></pgc></titles></titleset>"
done
echo "$xml</dvdauthor>" > dvd.xml
VIDEO_FORMAT=PAL dvdauthor -x dvd.xml >/dev/null 2>&1
