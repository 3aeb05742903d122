#!/usr/bin/env bash
# The audio editor page in the real Sonvix2.exe: makes the media (sox, lame, oggenc),
# registers the audio components, lets editor_program_tests drive the page by real input,
# then checks the saved files (check_saved.py: ffprobe for rate and channels, the last 128
# bytes for the tag).
# A private sound server (scripts/testlib/pulse.sh) takes the playback, recorded with parec
# and compared with the played file as it grows (played.ok once it is all there), and feeds
# the capture a 1 kHz tone; a 256 KB tmpfs as a Wine drive is the full disk.
#   editor_program.sh <editor_program_tests.exe>
set -u
exe=$1
# What an interrupted run left: the small drive's mount.
full="${SV_BINARY_DIR:?}/editor_program/voll"
mountpoint -q "$full" 2>/dev/null && umount "$full"
source "${SV_SOURCE_DIR:?}/scripts/testlib/station_env.sh" editor_program media out
for link in "$WINEPREFIX"/dosdevices/?:; do
  [ "$(readlink "$link")" = "$full" ] && rm -f "$link"
done
# A 2-s stereo sweep, a 22.05 kHz mono tone, an MP3 with an ID3v1 tag, an Ogg Vorbis file.
sox -q -n -r 44100 -c 2 -b 16 media/sweep.wav synth 2 sine 100-8000 sine 200-4000 vol 0.5
sox -q -n -r 22050 -c 1 -b 16 media/mono22.wav synth 1.5 sine 440 vol 0.5
lame --quiet -b 128 --id3v1-only --tt "Ein Titel" --ta "Ein Autor" media/sweep.wav media/tagged.mp3
oggenc -Q -b 128 -t "Ogg Titel" -o media/comments.ogg media/sweep.wav
cp media/mono22.wav media/locked.wav
# Files that give no sound: a text named .wav, random bytes named .mp3, a wave file of no
# channels, an Ogg Vorbis file whose pages all fail their checksum; and a whole wave file of a
# coding nothing here decodes.
printf 'Dies ist ein Text, kein Klang.\r\n' > media/text.wav
/usr/bin/python3 - <<'PY' || exit 1
import random
w = bytearray(open("media/sweep.wav", "rb").read())
w[22] = 0
open("media/nochannels.wav", "wb").write(w)
w = bytearray(open("media/sweep.wav", "rb").read())
w[20:22] = b"\x77\x77"
open("media/othercoding.wav", "wb").write(w)
rng = random.Random(5)
open("media/random.mp3", "wb").write(bytes(rng.getrandbits(8) for _ in range(65536)))
o = bytearray(open("media/comments.ogg", "rb").read())
at = o.find(b"OggS")
while at >= 0 and at + 27 <= len(o):
    body = at + 27 + o[at + 26]
    if body < len(o):
        o[body] ^= 0x5A
    at = o.find(b"OggS", at + 4)
open("media/badcrc.ogg", "wb").write(o)
PY
sox -q -n -r 44100 -c 2 -b 16 media/play.wav synth 1 sine 500-2000 sine 700-3000 gain -3
# The full disk: a file the user has there, the rest filled but for 4 KB (less than a 2-s MP3
# takes at the lowest bit rate the page sets, 48 kbit/s).
source "$SV_SOURCE_DIR/scripts/testlib/full_drive.sh"
full_drive "$full" 256k || exit 1
head -c 4096 media/tagged.mp3 > "$full/behalten.mp3"
head -c $((248 * 1024)) /dev/zero > "$full/fuellung"
export SV_EDIT_FULL_DRIVE=$full_drive
source "$SV_SOURCE_DIR/scripts/testlib/pulse.sh"
start_pulse || exit 1
tone_raw tone.raw 1000:300
feed_pulse tone.raw
record_output played.raw
( /usr/bin/python3 "$SV_SOURCE_DIR/scripts/testlib/played_check.py" media/play.wav played.raw played.ok 1500 \
    > log/played.out 2>&1; kill "$parec_pid" ) &
pids+=($!)
# The recording streams on the fed source, counted for the test.
feed_index=$(pactl list short sources | awk '$2 == "feed" { print $1 }')
( while true; do
    pactl list short source-outputs 2>/dev/null | awk -v s="$feed_index" '$2 == s' | wc -l > streams.txt.new
    mv streams.txt.new streams.txt
    sleep 0.2
  done ) &
pids+=($!)
wine_tool regsvr32 /s "$(winpath "$SV_BINARY_DIR/bin/kwvav.dll")" </dev/null >/dev/null 2>&1 || { echo "kwvav.dll not registered"; exit 1; }
wine_tool regsvr32 /s "$(winpath "$SV_BINARY_DIR/bin/KwOggVorbisEncoder.ax")" </dev/null >/dev/null 2>&1 ||
  { echo "Ogg module not registered"; exit 1; }
export SV_EDIT_DIR="$(winpath "$PWD")"
"$SV_SOURCE_DIR/scripts/wine-run.sh" "$exe" --gtest_brief=1
rc=$?
[ $rc = 0 ] || { echo "program test failed"; exit $rc; }
[ ! -f manifest.txt ] || python3 "$SV_SOURCE_DIR/Sonvix/Editor/tests/check_saved.py" "$PWD"
rc=$?
[ ! -f recorded.txt ] || /usr/bin/python3 "$SV_SOURCE_DIR/Sonvix/Editor/tests/check_recorded.py" "$PWD" || rc=1
[ ! -f effects.txt ] || /usr/bin/python3 "$SV_SOURCE_DIR/Sonvix/Editor/tests/check_effects.py" "$PWD" || rc=1
[ ! -f status.txt ] || python3 "$SV_SOURCE_DIR/Sonvix/Editor/tests/check_status.py" "$PWD" || rc=1
exit $rc
