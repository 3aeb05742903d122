#!/usr/bin/env bash
# Authors small DVD-Video folders for the navigation tests: short test streams made
# with ffmpeg, sub-pictures added with spumux, folders built with dvdauthor.
#   make_dvd_fixtures.sh <output folder>
# Makes <out>/pal/VIDEO_TS and <out>/ntsc/VIDEO_TS. Does nothing when both exist.
set -euo pipefail
out=${1:?output folder}
mkdir -p "$out"
out=$(cd "$out" && pwd)
[ -f "$out/pal/VIDEO_TS/VIDEO_TS.IFO" ] && [ -f "$out/ntsc/VIDEO_TS/VIDEO_TS.IFO" ] && exit 0
work=$(mktemp -d "$out/work.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

ff() { ffmpeg -nostdin -hide_banner -loglevel fatal -y "$@"; }

# clip <name> <pal|ntsc> <seconds> <audio spec...>; each audio spec: codec:channels:frequency
clip() {
  local name=$1 sys=$2 secs=$3; shift 3
  local size rate target
  if [ "$sys" = pal ]; then size=720x576 rate=25 target=pal-dvd; else size=720x480 rate=30000/1001 target=ntsc-dvd; fi
  local args=(-f lavfi -i "testsrc=size=$size:rate=$rate:duration=$secs")
  local maps=(-map 0:v) codecs=() i=0
  for a in "$@"; do
    IFS=: read -r codec ch freq <<<"$a"
    args+=(-f lavfi -i "sine=frequency=$freq:sample_rate=48000:duration=$secs")
    maps+=(-map $((i + 1)):a)
    codecs+=(-c:a:$i "$codec" -ac:a:$i "$ch")
    [ "$codec" = pcm_s16be ] || codecs+=(-b:a:$i 192k)
    i=$((i + 1))
  done
  ff "${args[@]}" "${maps[@]}" -target "$target" "${codecs[@]}" -shortest "$name.mpg"
}

# subs <in> <out> <stream>...: one sub-picture per stream number, shown from 0.2 s to 1.5 s
subs() {
  local in=$1 outf=$2; shift 2
  cp "$in" cur.mpg
  for s in "$@"; do
    convert -size 160x40 xc:none -fill white -draw "rectangle 4,4 $((60 + 40 * s)),36" "sub$s.png"
    cat > "sub$s.xml" <<XML
<subpictures><stream><spu start="00:00:00.20" end="00:00:01.50" image="sub$s.png" xoffset="40" yoffset="40"/></stream></subpictures>
XML
    spumux -s "$s" "sub$s.xml" < cur.mpg > next.mpg 2>/dev/null
    mv next.mpg cur.mpg
  done
  mv cur.mpg "$outf"
}

# PAL: one title set, three titles; MP2 (de) and AC-3 (en); one sub-picture stream (de).
clip p1 pal 3 mp2:2:440 ac3:2:660
clip p2 pal 5 mp2:2:440 ac3:2:660
clip p3 pal 2 mp2:2:440 ac3:2:660
subs p2.mpg p2s.mpg 0
cat > pal.xml <<XML
<dvdauthor dest="$out/pal">
 <vmgm/>
 <titleset>
  <titles>
   <video format="pal" aspect="4:3"/>
   <audio lang="de"/>
   <audio lang="en"/>
   <subpicture lang="de"/>
   <pgc><vob file="p1.mpg" chapters="0,1,2"/></pgc>
   <pgc><vob file="p2s.mpg" chapters="0,1.5,3,4"/></pgc>
   <pgc><vob file="p3.mpg"/></pgc>
  </titles>
 </titleset>
</dvdauthor>
XML
VIDEO_FORMAT=PAL dvdauthor -x pal.xml >/dev/null 2>&1

# NTSC: three title sets. 1: LPCM stereo (it). 2: AC-3 5.1 (fr), two titles.
# 3: MP2 mono (en), two sub-picture streams (en, es), the longest title.
clip n1 ntsc 2 pcm_s16be:2:500
clip n2 ntsc 2 ac3:6:550
clip n3 ntsc 3 ac3:6:550
clip n4 ntsc 4 mp2:1:600
subs n4.mpg n4s.mpg 0 1
cat > ntsc.xml <<XML
<dvdauthor dest="$out/ntsc">
 <vmgm/>
 <titleset>
  <titles>
   <video format="ntsc"/>
   <audio lang="it"/>
   <pgc><vob file="n1.mpg" chapters="0,1"/></pgc>
  </titles>
 </titleset>
 <titleset>
  <titles>
   <video format="ntsc" aspect="16:9" widescreen="nopanscan"/>
   <audio lang="fr"/>
   <pgc><vob file="n2.mpg"/></pgc>
   <pgc><vob file="n3.mpg" chapters="0,1,2"/></pgc>
  </titles>
 </titleset>
 <titleset>
  <titles>
   <video format="ntsc"/>
   <audio lang="en"/>
   <subpicture lang="en"/>
   <subpicture lang="es"/>
   <pgc><vob file="n4s.mpg" chapters="0,2"/></pgc>
  </titles>
 </titleset>
</dvdauthor>
XML
VIDEO_FORMAT=NTSC dvdauthor -x ntsc.xml >/dev/null 2>&1
