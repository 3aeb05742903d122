#!/usr/bin/env bash
# The audio editor page in the real Sonvix2.exe: makes the media (sox, lame, oggenc),
# registers the audio components, lets editor_program_tests drive the page by real input,
# then checks the saved files (check_saved.py: ffprobe for rate and channels, the last 128
# bytes for the tag).
#   editor_program.sh <editor_program_tests.exe>
set -u
exe=$1
source "${SV_SOURCE_DIR:?}/scripts/testlib/station_env.sh" editor_program media out
# A 2-s stereo sweep, a 22.05 kHz mono tone, an MP3 with an ID3v1 tag, an Ogg Vorbis file.
sox -q -n -r 44100 -c 2 -b 16 media/sweep.wav synth 2 sine 100-8000 sine 200-4000 vol 0.5
sox -q -n -r 22050 -c 1 -b 16 media/mono22.wav synth 1.5 sine 440 vol 0.5
lame --quiet -b 128 --id3v1-only --tt "Ein Titel" --ta "Ein Autor" media/sweep.wav media/tagged.mp3
oggenc -Q -b 128 -t "Ogg Titel" -o media/comments.ogg media/sweep.wav
cp media/mono22.wav media/locked.wav
wine regsvr32 /s "$(winpath "$SV_BINARY_DIR/bin/kwvav.dll")" </dev/null >/dev/null 2>&1 || { echo "kwvav.dll not registered"; exit 1; }
wine regsvr32 /s "$(winpath "$SV_BINARY_DIR/bin/KwOggVorbisEncoder.ax")" </dev/null >/dev/null 2>&1 ||
  { echo "Ogg module not registered"; exit 1; }
export SV_EDIT_DIR="$(winpath "$PWD")"
"$SV_SOURCE_DIR/scripts/wine-run.sh" "$exe" --gtest_brief=1
rc=$?
[ $rc = 0 ] || { echo "program test failed"; exit $rc; }
[ ! -f manifest.txt ] || python3 "$SV_SOURCE_DIR/Sonvix/Editor/tests/check_saved.py" "$PWD"
rc=$?
[ ! -f effects.txt ] || /usr/bin/python3 "$SV_SOURCE_DIR/Sonvix/Editor/tests/check_effects.py" "$PWD" || rc=1
exit $rc
