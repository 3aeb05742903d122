#!/usr/bin/env bash
# The DVD source against ffmpeg's demultiplexing of the same VOBs, as a user meets them:
# whole processes (the source under Wine from its start: DvdCapture.exe into null sinks;
# ffmpeg -map 0 -c copy -f null), in alternating pairs after a warm-up, with the
# wineserver's processor time counted for the project (scripts/bench/pairs.py).
#   bench_dvdsource.sh [seconds of title = 60] [pairs = 5] [work folder]
# Authors a PAL title at a high bit rate (MPEG-2 video, MP2 and AC-3 audio) once per length
# (a longer title repeats an encoded minute).
# The demultiplexer alone (in-process timer, no graph) is printed apart, for orientation only.
# BENCH_CPUS=0,1 runs everything on those processors (scripts/bench/pairs.py);
# DVD_BEFORE=<another DvdCapture.exe, its KWDvdPlusSource.ax beside it> also times that build
# against this one first (before/after).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
source "$root/scripts/env.sh"
bin=${SV_BIN_DIR:-$SV_BUILD/bin}
secs=${1:-60}
pairs=${2:-5}
work=${3:-$SV_BUILD/dvdsource_bench_$secs}
mkdir -p "$work"
if [ ! -f "$work/dvd/VIDEO_TS/VIDEO_TS.IFO" ]; then
  # Titles longer than a minute repeat an encoded minute (stream copy, times running on),
  # so that a long title takes minutes to author, not the length of the title.
  piece=$(( secs > 60 ? 60 : secs ))
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=size=720x576:rate=25:duration=$piece,noise=alls=30:allf=t" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$piece" \
    -f lavfi -i "sine=frequency=660:sample_rate=48000:duration=$piece" \
    -map 0:v -map 1:a -map 2:a -target pal-dvd -b:v 8500k -maxrate 9000k \
    -c:a:0 mp2 -b:a:0 224k -c:a:1 ac3 -b:a:1 448k -shortest "$work/p.mpg"
  if [ "$secs" -gt "$piece" ]; then
    ffmpeg -nostdin -hide_banner -loglevel error -y -stream_loop $(( (secs + piece - 1) / piece - 1 )) \
      -i "$work/p.mpg" -map 0:v -map 0:a -c copy -t "$secs" -f dvd -muxrate 10080000 -packetsize 2048 "$work/b.mpg"
    rm -f "$work/p.mpg"
  else
    mv "$work/p.mpg" "$work/b.mpg"
  fi
  cat > "$work/b.xml" <<XML
<dvdauthor dest="$work/dvd"><vmgm/><titleset><titles><video format="pal"/><audio lang="de"/><audio lang="en"/>
<pgc><vob file="$work/b.mpg" chapters="0,20,40"/></pgc></titles></titleset></dvdauthor>
XML
  VIDEO_FORMAT=PAL dvdauthor -x "$work/b.xml" >/dev/null 2>&1
  rm -f "$work/b.mpg"
fi
vobs=("$work"/dvd/VIDEO_TS/VTS_01_[1-9].VOB)
size=$(cat "${vobs[@]}" | wc -c)
cat "${vobs[@]}" > /dev/null   # into the cache
ifo="Z:$(echo "$work/dvd/VIDEO_TS/VIDEO_TS.IFO" | tr / '\\')"
concat="concat:$(IFS='|'; echo "${vobs[*]}")"
echo "title of $secs s, VOB bytes: $size"
echo "demultiplexer alone (in-process timer, orientation only): $(wine "$bin/DvdDemuxBench.exe" "$ifo" 0 3 2>/dev/null | tr -d '\r' | tail -1)"
# The wineserver and Wine's desktop process stay up between runs, as for a user whose
# session already runs Wine programs.
wineserver -p </dev/null >/dev/null 2>&1 || true
if [ -n "${DVD_BEFORE:-}" ]; then
  echo "== the other build against this one"
  python3 "$root/scripts/bench/pairs.py" -n "$pairs" \
    "other build" "wine '$DVD_BEFORE' '$ifo' - null >/dev/null 2>&1" \
    "this build" "wine '$bin/DvdCapture.exe' '$ifo' - null >/dev/null 2>&1"
  echo "== this build against ffmpeg"
fi
python3 "$root/scripts/bench/pairs.py" -n "$pairs" \
  "DvdCapture (Wine)" "wine '$bin/DvdCapture.exe' '$ifo' - null >/dev/null 2>&1" \
  "ffmpeg -c copy -f null" "ffmpeg -nostdin -hide_banner -loglevel fatal -i '$concat' -map 0 -c copy -f null -"
