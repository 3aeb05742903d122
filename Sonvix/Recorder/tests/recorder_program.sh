#!/usr/bin/env bash
# The sound recorder page in the real Sonvix2.exe: a private PulseAudio server whose default
# source is fed a 1 kHz sine at -6 dBFS (scripts/testlib/pulse.sh), the audio components
# registered, recorder_program_tests driving the page by real input, then the written files
# checked with ffprobe and sox (check_recorded.py) against the lengths in the manifest.
#   recorder_program.sh <recorder_program_tests.exe>
set -u
exe=$1
# What an interrupted run left: the small drive's mount.
full="${SV_BINARY_DIR:?}/recorder_program/out/voll"
mountpoint -q "$full" 2>/dev/null && umount "$full"
source "${SV_SOURCE_DIR:?}/scripts/testlib/station_env.sh" recorder_program out
for link in "$WINEPREFIX"/dosdevices/?:; do
  [ "$(readlink "$link")" = "$full" ] && rm -f "$link"
done
source "$SV_SOURCE_DIR/scripts/testlib/pulse.sh"
start_pulse || exit 1
tone_raw tone.raw 1000:300
feed_pulse tone.raw
# Files a user already had: one the "Nein" answer must leave alone, one the planner overwrites.
sox -q -n -r 44100 -c 2 -b 16 out/existing.wav synth 1 sine 440 gain -12
cp out/existing.wav out/planned.mp3
# Targets that cannot be written: a read-only file (its copy shows it unchanged) and a folder.
cp out/existing.wav out/readonly.wav
cp out/existing.wav readonly.orig
chmod 444 out/readonly.wav
mkdir out/ordner.wav
# A full disk: 1.5 MB of tmpfs as a Wine drive (the test fills it as far as each check needs).
source "$SV_SOURCE_DIR/scripts/testlib/full_drive.sh"
full_drive "$full" 1536k || exit 1
export SV_REC_FULL_DRIVE=$full_drive
# The server's recording streams, counted for the test (it cannot ask the server itself).
( while true; do pactl list short source-outputs 2>/dev/null | wc -l > streams.txt.new; mv streams.txt.new streams.txt; sleep 0.2; done ) &
pids+=($!)
wine_tool regsvr32 /s "$(winpath "$SV_BINARY_DIR/bin/kwvav.dll")" </dev/null >/dev/null 2>&1 || { echo "kwvav.dll not registered"; exit 1; }
wine_tool regsvr32 /s "$(winpath "$SV_BINARY_DIR/bin/KwOggVorbisEncoder.ax")" </dev/null >/dev/null 2>&1 ||
  { echo "Ogg module not registered"; exit 1; }
export SV_REC_DIR="$(winpath "$PWD")"
"$SV_SOURCE_DIR/scripts/wine-run.sh" "$exe" --gtest_brief=1
rc=$?
# The second capture device the two-device check names to Wine: gone again, should it not
# have ended itself.
wine_tool reg delete 'HKCU\Software\Wine\Drivers\winealsa.drv' /v ALSAInputDevices /f </dev/null >/dev/null 2>&1
cmp -s readonly.orig out/readonly.wav || { echo "FAIL: the read-only file changed"; rc=1; }
[ -d out/ordner.wav ] || { echo "FAIL: the folder named like the target is gone"; rc=1; }
left=$(find out -name '*.kwpart')
[ -z "$left" ] || { echo "FAIL: unfinished files left: $left"; rc=1; }
[ $rc = 0 ] || { echo "program test failed"; exit $rc; }
python3 "$SV_SOURCE_DIR/Sonvix/Recorder/tests/check_recorded.py" "$PWD"
