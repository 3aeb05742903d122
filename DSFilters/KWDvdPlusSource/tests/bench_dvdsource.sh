#!/usr/bin/env bash
# Throughput of the DVD source next to ffmpeg's demultiplexing of the same VOBs:
#   bench_dvdsource.sh [work folder]
# Authors a 60 s PAL title at a high bit rate (MPEG-2 video, MP2 and AC-3 audio) once,
# then measures (1) the demultiplexer alone on the cached selection, (2) the whole graph
# (source -> null sinks, under Wine) and (3) ffmpeg -c copy -f null on the same VOBs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
source "$root/scripts/env.sh"
bin=${SV_BIN_DIR:-$SV_BUILD/bin}
work=${1:-$SV_BUILD/dvdsource_bench}
mkdir -p "$work"
if [ ! -f "$work/dvd/VIDEO_TS/VIDEO_TS.IFO" ]; then
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=size=720x576:rate=25:duration=60,noise=alls=30:allf=t" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=60" \
    -f lavfi -i "sine=frequency=660:sample_rate=48000:duration=60" \
    -map 0:v -map 1:a -map 2:a -target pal-dvd -b:v 8500k -maxrate 9000k \
    -c:a:0 mp2 -b:a:0 224k -c:a:1 ac3 -b:a:1 448k -shortest "$work/b.mpg"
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
echo "VOB bytes: $size"
demux=$(wine "$bin/DvdDemuxBench.exe" "$ifo" 0 3 2>/dev/null | tr -d '\r')
echo "$demux"
graph=$(wine "$bin/DvdCapture.exe" "$ifo" - null repeat=5 2>/dev/null | tr -d '\r')
echo "$graph"
t0=$(date +%s.%N)
for i in 1 2 3 4 5; do
  cat "${vobs[@]}" | ffmpeg -nostdin -hide_banner -loglevel fatal -f mpeg -i - -map 0 -c copy -f null -
done
t1=$(date +%s.%N)
python3 - "$size" "$t0" "$t1" "$demux" "$graph" <<'PY'
import re, sys
size, t0, t1, demux, graph = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), sys.argv[4], sys.argv[5]
ff = size * 5 / (t1 - t0) / 1e6
dm = float(re.search(r'= ([0-9.]+) MB/s', demux).group(1))
m = re.search(r'size (\d+)', graph)
sel = int(m.group(1))
secs = float(re.search(r'seconds ([0-9.]+)', graph).group(1))
gr = sel * 5 / secs / 1e6
print('ffmpeg -c copy -f null: %.1f MB/s' % ff)
print('demultiplexer alone:    %.1f MB/s (%.2f x ffmpeg)' % (dm, dm / ff))
print('graph into null sinks:  %.1f MB/s (%.2f x ffmpeg)' % (gr, gr / ff))
PY
