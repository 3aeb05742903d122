#!/usr/bin/env bash
# The sound recorder page in the real Sonvix2.exe: a private PulseAudio server whose default
# source is fed a 1 kHz sine at -6 dBFS (scripts/testlib/pulse.sh), the audio components
# registered, recorder_program_tests driving the page by real input, then the written files
# checked with ffprobe and sox (check_recorded.py) against the lengths in the manifest.
#   recorder_program.sh <recorder_program_tests.exe>
set -u
exe=$1
source "${SV_SOURCE_DIR:?}/scripts/testlib/station_env.sh" recorder_program out
source "$SV_SOURCE_DIR/scripts/testlib/pulse.sh"
start_pulse || exit 1
tone_raw tone.raw 1000:300
feed_pulse tone.raw
# Files a user already had: one the "Nein" answer must leave alone, one the planner overwrites.
sox -q -n -r 44100 -c 2 -b 16 out/existing.wav synth 1 sine 440 gain -12
cp out/existing.wav out/planned.mp3
# The server's recording streams, counted for the test (it cannot ask the server itself).
( while true; do pactl list short source-outputs 2>/dev/null | wc -l > streams.txt.new; mv streams.txt.new streams.txt; sleep 0.2; done ) &
pids+=($!)
wine regsvr32 /s "$(winpath "$SV_BINARY_DIR/bin/kwvav.dll")" </dev/null >/dev/null 2>&1 || { echo "kwvav.dll not registered"; exit 1; }
wine regsvr32 /s "$(winpath "$SV_BINARY_DIR/bin/KwOggVorbisEncoder.ax")" </dev/null >/dev/null 2>&1 ||
  { echo "Ogg module not registered"; exit 1; }
export SV_REC_DIR="$(winpath "$PWD")"
"$SV_SOURCE_DIR/scripts/wine-run.sh" "$exe" --gtest_brief=1
rc=$?
[ $rc = 0 ] || { echo "program test failed"; exit $rc; }
python3 "$SV_SOURCE_DIR/Sonvix/Recorder/tests/check_recorded.py" "$PWD"
