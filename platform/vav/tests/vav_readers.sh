#!/usr/bin/env bash
# Runs the readers' tests: makes whole, cut-off and damaged MP3, Ogg Vorbis and WAV files, WAV
# files of each coding read, chained Ogg Vorbis files and an Ogg Opus file (sox, lame, oggenc,
# make_damaged.py, ffmpeg) and what mpg123, oggdec and ffmpeg decode of them, then lets
# vav_reader_tests open them through the format object.
# usage: vav_readers.sh <vav_reader_tests.exe> [gtest arguments]
set -u
exe=$1
shift
source "${SV_SOURCE_DIR:?}/scripts/testlib/station_env.sh" vav_readers
sox -q -n -r 44100 -c 2 -b 16 tone.wav synth 5 sine 1000 vol 0.5 || exit 1
sox -q -n -r 44100 -c 2 -b 16 music.wav synth 5 pinknoise vol 0.3 || exit 1
lame --quiet -b 128 tone.wav tone.mp3 || exit 1
lame --quiet -V 6 music.wav vbr.mp3 || exit 1
oggenc -Q -b 128 -o tone.ogg tone.wav || exit 1
/usr/bin/python3 "$SV_SOURCE_DIR/platform/vav/tests/make_damaged.py" . || exit 1
# Ogg pages of a codec nothing here decodes.
ffmpeg -nostdin -v error -y -i tone.wav -c:a libopus -b:a 64k -f ogg opus.ogg || exit 1
bash "$SV_SOURCE_DIR/platform/vav/tests/make_codings.sh" || exit 1
# Frames each decoder gives (16-bit stereo: 4 bytes a frame); none for a file it cannot read.
: > decoded.txt
for f in tone.mp3 vbr.mp3 cut.mp3 damaged.mp3; do
  echo "$f $(( $(mpg123 -q -s "$f" 2>/dev/null | wc -c) / 4 ))" >> decoded.txt
done
for f in tone.ogg holes.ogg; do
  echo "$f $(( $(oggdec -Q -R -o - "$f" 2>/dev/null | wc -c) / 4 ))" >> decoded.txt
done
SV_READER_DIR=$(winpath .) "$SV_SOURCE_DIR/scripts/wine-run.sh" "$exe" --gtest_brief=1 "$@"
