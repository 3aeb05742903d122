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
  true
}
cleanup
trap cleanup EXIT
rm -rf "$work"
mkdir -p "$work"/{media,out,work,tmpfs}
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
for d in mp3_44100_2_192 ogg_22050_1_80 mp3_22050_1_64 mp3_44100_2_320 ogg_32000_2_128 stop_Nein stop_Ja none; do mkdir -p "out/$d"; done

# The full disk: 1 MB of tmpfs as drive T:.
mount -t tmpfs -o size=1m tmpfs tmpfs || fail "tmpfs for the full disk"
mkdir -p tmpfs/full
ln -sfn "$work/tmpfs" "$drive"

# Wine's helper processes started here outlive the script: they get no handle of the test's
# output, or the test would not end before they do.
wine regsvr32 /s "$(winpath "$SV_BUILD/bin/kwvav.dll")" </dev/null >/dev/null 2>&1 || fail "kwvav.dll registered"
wine regsvr32 /s "$(winpath "$SV_BUILD/bin/KwOggVorbisEncoder.ax")" </dev/null >/dev/null 2>&1 ||
  fail "Ogg module registered"
export SV_CONV_DIR="$(winpath "$work")" SV_CONV_TMPFS='T:\full'
"$SV_ROOT/scripts/wine-run.sh" "${1:?test program}" --gtest_brief=1 || fail "program test"
wine regsvr32 /s /u "$(winpath "$SV_BUILD/bin/KwOggVorbisEncoder.ax")" </dev/null >/dev/null 2>&1

python3 "$SV_SOURCE_DIR/Sonvix/Convert/tests/check_converted.py" "$work" || fail "written files"
[ "$(ls -A tmpfs/full)" = "" ] || fail "files left on the full drive: $(ls tmpfs/full)"
if [ "$failures" -ne 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "all checks passed"
