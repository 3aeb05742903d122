#!/usr/bin/env bash
# The conversion page in the real Sonvix2.exe: makes the media (sox, lame, oggenc), a small
# tmpfs as Wine's drive T: (the full disk), registers the audio components, lets
# convert_program_tests drive the page by real input, then checks the written files with
# ffprobe, ffmpeg and sox (check_converted.py).
#   convert_program.sh <convert_program_tests.exe>
set -u
export SV_BUILD=${SV_BINARY_DIR:?}
source "${SV_SOURCE_DIR:?}/scripts/env.sh"
[ -f "$WINEPREFIX/system.reg" ] || "$SV_ROOT/scripts/wine-prefix.sh" >&2
work="$SV_BINARY_DIR/convert_program"
drive="$WINEPREFIX/dosdevices/t:"
cleanup() {
  rm -f "$drive"
  mountpoint -q "$work/tmpfs" 2>/dev/null && umount "$work/tmpfs"
  mountpoint -q "$work/readonly" 2>/dev/null && umount "$work/readonly"
  true
}
cleanup
trap cleanup EXIT
rm -rf "$work"
mkdir -p "$work"/{media,out,work,tmpfs,readonly}
cd "$work"
winpath() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
tone() { sox -q -n -r "$2" -c "$3" -b 16 "$1" synth "$4" sine 1000 vol 0.5; }

# Sources: a 3-s 1 kHz sine as 44.1 kHz stereo and 22.05 kHz mono WAV, as MP3 with an ID3v1
# tag and as Ogg Vorbis with comments; names for the drop filter.
tone media/sine44s.wav 44100 2 3
tone media/sine22m.wav 22050 1 3
lame --quiet -b 128 --id3v1-only --tt "Ein Titel" --ta "Ein Autor" media/sine44s.wav media/tagged.mp3
oggenc -Q -b 128 -t "Ogg Titel" -a "Ogg Autor" -o media/comments.ogg media/sine44s.wav
for n in a.MP3 a.mp a.flac; do cp media/tagged.mp3 "media/$n"; done
# Files the runs change: unique names, deleted sources, every numbered name taken, a long
# file to stop, a file larger than the small drive.
tone work/song.wav 44100 2 2
printf 'Das ist kein Audio.\n' > work/broken.wav
cp media/tagged.mp3 work/gone.mp3
tone work/full.wav 44100 1 1
for i in $(seq 1 1000); do ln work/full.wav "work/full($i).wav"; done
tone work/long.wav 44100 2 900
cp media/sine44s.wav work/after.wav
tone work/big.wav 44100 2 20
# Ogg Vorbis made by ffmpeg; cut-off, damaged and random MPEG and Ogg files (make_damaged.py);
# an MP3 with only an ID3v2 tag; a WMA file; what mpg123 and oggdec decode of them.
tone media/sine5.wav 44100 2 5
ffmpeg -nostdin -v error -y -i media/sine5.wav -c:a libvorbis -q:a 4 media/ffmpeg.ogg || fail "ffmpeg.ogg"
mkdir -p media/bad
sox -q -n -r 44100 -c 2 -b 16 media/bad/music.wav synth 5 pinknoise vol 0.3
lame --quiet -b 128 media/sine5.wav media/bad/tone.mp3
lame --quiet -V 6 media/bad/music.wav media/bad/vbr.mp3
oggenc -Q -b 128 -o media/bad/tone.ogg media/sine5.wav
python3 "$SV_SOURCE_DIR/platform/vav/tests/make_damaged.py" media/bad || fail "damaged files"
# Some damaged headers beside the sources, where the file chooser opens.
cp media/bad/{hdr_crc.ogg,hdr_chan0.ogg,hdr_segments.ogg,hdr_ch0.wav,hdr_rateffff.wav,hdr_fmtsize.wav,random.wav} media/
# WAV files of the codings read beside integer PCM (float, A-law, mu-law), a chained Ogg Vorbis
# file whose second link has another rate and channels, and one whose second link cannot be read
# (make_codings.sh).
(cd media && bash "$SV_SOURCE_DIR/platform/vav/tests/make_codings.sh") || fail "codings"
lame --quiet -b 128 --id3v2-only --tt "Zweiter Titel" --ta "Zweiter Autor" --tl "Ein Album" media/sine44s.wav \
  media/id3v2.mp3
ffmpeg -nostdin -v error -y -i media/sine44s.wav -c:a wmav2 -b:a 128k media/sine.wma || fail "sine.wma"
frames() { echo $(( $("$@" 2>/dev/null | wc -c) / 4 )); }
{
  echo "ogg_frames $(frames oggdec -Q -R -o - media/ffmpeg.ogg)"
  echo "cut_frames $(frames mpg123 -q -s media/bad/cut.mp3)"
  echo "vbr_kbps $(( $(ffprobe -v error -show_entries format=bit_rate -of csv=p=0 media/bad/vbr.mp3) / 1000 ))"
} > media/expect.txt
tone work/vanish.wav 44100 2 1
for d in mp3_44100_2_192 ogg_22050_1_80 mp3_22050_1_64 mp3_44100_2_320 ogg_32000_2_128 stop_Nein stop_Ja none \
  oggsrc_wav oggsrc_mp3 oggsrc_ogg damaged headers codings tags_mp3 tags_ogg reasons; do mkdir -p "out/$d"; done

# The full disk: 1 MB of tmpfs as drive T:.
mount -t tmpfs -o size=1m tmpfs tmpfs || fail "tmpfs for the full disk"
mkdir -p tmpfs/full
ln -sfn "$work/tmpfs" "$drive"
# A destination nobody may write to: a read-only mount.
mount -t tmpfs -o size=64k,ro tmpfs readonly || fail "read-only mount"

# Wine's helper processes started here outlive the script: they get no handle of the test's
# output, or the test would not end before they do.
wine_tool regsvr32 /s "$(winpath "$SV_BUILD/bin/kwvav.dll")" </dev/null >/dev/null 2>&1 || fail "kwvav.dll registered"
wine_tool regsvr32 /s "$(winpath "$SV_BUILD/bin/KwOggVorbisEncoder.ax")" </dev/null >/dev/null 2>&1 ||
  fail "Ogg module registered"
export SV_CONV_DIR="$(winpath "$work")" SV_CONV_TMPFS='T:\full' SV_CONV_READONLY="$(winpath "$work/readonly")"
"$SV_ROOT/scripts/wine-run.sh" "${1:?test program}" --gtest_brief=1 || fail "program test"
wine_tool regsvr32 /s /u "$(winpath "$SV_BUILD/bin/KwOggVorbisEncoder.ax")" </dev/null >/dev/null 2>&1

python3 "$SV_SOURCE_DIR/Sonvix/Convert/tests/check_converted.py" "$work" || fail "written files"
[ "$(ls -A tmpfs/full)" = "" ] || fail "files left on the full drive: $(ls tmpfs/full)"
junk=$(find "$work" -name '*:*' | head -3)
[ -z "$junk" ] || fail "folders made of an invalid destination: $junk"
if [ "$failures" -ne 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "all checks passed"
