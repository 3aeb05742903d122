#!/usr/bin/env bash
# Authors the "Audio auslesen" page's DVD folders with ffmpeg and dvdauthor (small CIF pictures,
# test tones of their own frequency per stream):
#   alpha/VIDEO_TS  five title sets, one title each:
#                   1: 47 s, MP2 stereo (de), chapters of 16, 14.5 and 16.5 s
#                   2: 47 s, AC-3 5.1 (en), chapters of 16, 14.5 and 16.5 s (as long as title 1)
#                   3: 16 s, LPCM stereo (fr)
#                   4: 16 s, two DTS streams (ids 0x88 and 0x89)
#                   5: 16 s, no audio
#   bravo/VIDEO_TS  alpha with text data in one language: title 1's chapters are named
#                   "Erstes Kapitel", "Zweites Kapitel" and "..\..\x:y", title 2 is named
#                   "Zweiter Titel" (no chapter names)
#   charlie/VIDEO_TS  alpha with text data in two languages
#   vr/VR_MANGR.IFO   a DVD-VR recording's manager file
#   long/VIDEO_TS   one 60 s title, MP2 stereo (the benchmark's)
#   cut/VIDEO_TS    two title sets: alpha's title 3 (16 s), then long's title (60 s) with its
#                   VOB cut off after a third (the navigation files still tell the whole title)
#   duo/VIDEO_TS    one 16 s title, two MP2 stereo streams of white noise, each of its own
#                   seed (de, id 0xc0, and en, id 0xc1); duo_c0.s16 and duo_c1.s16 beside it
#                   are ffmpeg's decodes of the two streams from the disc (mono, 16 bit, 48 kHz)
#   cd/tone*.wav    the audio CD's three tracks: 16 s tones of 440, 660 and 880 Hz, CD format
#                   and whole CD sectors long (the page's test burns the disc from them)
#   make_dvd_form_fixtures.sh <output folder>     (nothing to do when all exist)
set -euo pipefail
out=${1:?output folder}
mkdir -p "$out"
out=$(cd "$out" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out/cd"
for f in 440 660 880; do
  [ -f "$out/cd/tone$f.wav" ] ||
    sox -D -q -n -r 44100 -c 2 -b 16 -e signed-integer "$out/cd/tone$f.wav" synth 16 sine $f vol 0.5
done
if [ -f "$out/alpha/VIDEO_TS/VIDEO_TS.IFO" ] && [ -f "$out/bravo/VIDEO_TS/VIDEO_TS.IFO" ] &&
   [ -f "$out/charlie/VIDEO_TS/VIDEO_TS.IFO" ] && [ -f "$out/vr/VR_MANGR.IFO" ] &&
   [ -f "$out/long/VIDEO_TS/VIDEO_TS.IFO" ] && [ -f "$out/duo/VIDEO_TS/VIDEO_TS.IFO" ] &&
   [ -f "$out/duo_c0.s16" ] && [ -f "$out/duo_c1.s16" ] && [ -f "$out/short/VIDEO_TS/VIDEO_TS.IFO" ] && [ -f "$out/damaged/VIDEO_TS/VIDEO_TS.IFO" ] &&
   [ -f "$out/acceptance/VIDEO_TS/VIDEO_TS.IFO" ] && [ -f "$out/cut/VIDEO_TS/VIDEO_TS.IFO" ]; then
  exit 0
fi
work=$(mktemp -d "$out/work.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

ff() { ffmpeg -nostdin -hide_banner -loglevel fatal -y "$@"; }

# clip <name> <seconds> <audio spec...>; each audio spec: codec:channels:frequency, or
# codec:channels:noise<seed> for white noise
clip() {
  local name=$1 secs=$2; shift 2
  local args=(-f lavfi -i "testsrc=size=352x288:rate=25:duration=$secs")
  local maps=(-map 0:v) codecs=() i=0
  for a in "$@"; do
    IFS=: read -r codec ch freq <<<"$a"
    case $freq in
      noise*) args+=(-f lavfi -i "anoisesrc=color=white:seed=${freq#noise}:amplitude=0.25:sample_rate=48000:duration=$secs") ;;
      *) args+=(-f lavfi -i "sine=frequency=$freq:sample_rate=48000:duration=$secs") ;;
    esac
    maps+=(-map $((i + 1)):a)
    codecs+=(-c:a:$i "$codec" -ac:a:$i "$ch")
    case $codec in
      pcm_s16be) ;;
      dca) codecs+=(-b:a:$i 768k) ;;
      *) codecs+=(-b:a:$i 192k) ;;
    esac
    i=$((i + 1))
  done
  ff "${args[@]}" "${maps[@]}" -target pal-dvd -s 352x288 -b:v 300k -maxrate 1000k -strict -2 "${codecs[@]}" \
     -t "$secs" "$name.mpg"
}

clip t1 47 mp2:2:440
clip t2 47 ac3:6:550
clip t3 16 pcm_s16be:2:660
clip t4 16 dca:2:770 dca:2:880
clip t5 16

cat > alpha.xml <<XML
<dvdauthor dest="$work/alpha">
 <vmgm/>
 <titleset><titles><video format="pal"/><audio lang="de"/>
  <pgc><vob file="t1.mpg" chapters="0,16,30.5"/></pgc></titles></titleset>
 <titleset><titles><video format="pal"/><audio lang="en"/>
  <pgc><vob file="t2.mpg" chapters="0,16,30.5"/></pgc></titles></titleset>
 <titleset><titles><video format="pal"/><audio lang="fr"/>
  <pgc><vob file="t3.mpg"/></pgc></titles></titleset>
 <titleset><titles><video format="pal"/><audio lang="de"/><audio lang="en"/>
  <pgc><vob file="t4.mpg"/></pgc></titles></titleset>
 <titleset><titles><video format="pal"/>
  <pgc><vob file="t5.mpg"/></pgc></titles></titleset>
</dvdauthor>
XML
VIDEO_FORMAT=PAL dvdauthor -x alpha.xml >/dev/null 2>&1

# The copies with text data.
for name in bravo charlie; do
  rm -rf "$name"
  cp -r alpha "$name"
done
python3 "$here/dvd_text_data.py" bravo/VIDEO_TS one
python3 "$here/dvd_text_data.py" charlie/VIDEO_TS two

# A DVD-VR recording's manager file (its kind is told by its name).
mkdir -p vr
printf 'DVD_RTR_VMG0' > vr/VR_MANGR.IFO
head -c 4084 /dev/zero >> vr/VR_MANGR.IFO

clip long 60 mp2:2:440
cat > long.xml <<XML
<dvdauthor dest="$work/long"><vmgm/><titleset><titles><video format="pal"/><audio lang="de"/>
<pgc><vob file="long.mpg"/></pgc></titles></titleset></dvdauthor>
XML
VIDEO_FORMAT=PAL dvdauthor -x long.xml >/dev/null 2>&1

# Title 1 of alpha (uncut) and long's title, whose VOB is then cut off after a third.
cat > cut.xml <<XML
<dvdauthor dest="$work/cut"><vmgm/>
 <titleset><titles><video format="pal"/><audio lang="fr"/><pgc><vob file="t3.mpg"/></pgc></titles></titleset>
 <titleset><titles><video format="pal"/><audio lang="de"/><pgc><vob file="long.mpg"/></pgc></titles></titleset>
</dvdauthor>
XML
VIDEO_FORMAT=PAL dvdauthor -x cut.xml >/dev/null 2>&1
truncate -s $(( $(stat -c %s cut/VIDEO_TS/VTS_02_1.VOB) / 3 / 2048 * 2048 )) cut/VIDEO_TS/VTS_02_1.VOB

clip duo 16 mp2:2:noise1 mp2:2:noise2
cat > duo.xml <<XML
<dvdauthor dest="$work/duo"><vmgm/><titleset><titles><video format="pal"/><audio lang="de"/><audio lang="en"/>
<pgc><vob file="duo.mpg"/></pgc></titles></titleset></dvdauthor>
XML
VIDEO_FORMAT=PAL dvdauthor -x duo.xml >/dev/null 2>&1
for id in c0 c1; do
  ff -i duo/VIDEO_TS/VTS_01_1.VOB -map "0:i:0x1$id" -ac 1 -ar 48000 -f s16le -c:a pcm_s16le "duo_$id.s16"
done

# Three titles (AC-3, LPCM, MP2) whose chapters are 3.5-4 s long: none gives a file.
clip s1 8 ac3:2:550
clip s2 7 pcm_s16be:2:660
clip s3 7 mp2:2:440
cat > short.xml <<XML
<dvdauthor dest="$work/short"><vmgm/>
 <titleset><titles><video format="pal"/><audio lang="de"/><pgc><vob file="s1.mpg" chapters="0,4"/></pgc></titles></titleset>
 <titleset><titles><video format="pal"/><audio lang="de"/><pgc><vob file="s2.mpg" chapters="0,3.5"/></pgc></titles></titleset>
 <titleset><titles><video format="pal"/><audio lang="de"/><pgc><vob file="s3.mpg" chapters="0,3.5"/></pgc></titles></titleset>
</dvdauthor>
XML
VIDEO_FORMAT=PAL dvdauthor -x short.xml >/dev/null 2>&1

# The same with its second title set's navigation file (and its backup) empty.
rm -rf damaged
cp -r short damaged
: > damaged/VIDEO_TS/VTS_02_0.IFO
: > damaged/VIDEO_TS/VTS_02_0.BUP

# AC-3, LPCM and MP2 titles of 50, 40 and 20 s, chapters of 15 s or more.
rm -rf acceptance
bash "$here/../../../medialib/tests/dvdaudio/make_edge_dvd.sh" "$work" acceptance 50 40 20 "16.5 20 20"

for name in alpha bravo charlie vr long cut duo duo_c0.s16 duo_c1.s16 short damaged acceptance; do
  rm -rf "${out:?}/$name"
  mv "$name" "$out/$name"
done
