#!/usr/bin/env bash
# Runs the recorder object's tests against a private PulseAudio server whose default source
# is fed a 1 kHz sine at -6 dBFS (scripts/testlib/pulse.sh). Everything started here is
# stopped on exit.
# usage: vav_recorder.sh <vav_recorder_tests.exe> [gtest arguments]
set -u
exe=$1
shift
source "${SV_SOURCE_DIR:?}/scripts/testlib/station_env.sh" vav_recorder
source "$SV_SOURCE_DIR/scripts/testlib/pulse.sh"
start_pulse || exit 1
tone_raw tone.raw 1000:60
feed_pulse tone.raw
"$SV_SOURCE_DIR/scripts/wine-run.sh" "$exe" --gtest_brief=1 "$@"
