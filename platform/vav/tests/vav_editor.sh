#!/usr/bin/env bash
# Runs the editor control's tests: makes a 2-s stereo sweep with sox and what sox's own
# effects make of it (on the whole and on its middle second), WAV files of each coding read and
# chained Ogg Vorbis files (make_codings.sh), starts a PulseAudio server
# whose source is fed a 1 kHz tone and whose output is recorded (scripts/testlib/pulse.sh),
# runs the test program, then checks the files it saved with ffprobe and that the file it
# played reached the output unchanged.
# usage: vav_editor.sh <vav_editor_tests.exe> [gtest arguments]
set -u
exe=$1
shift
export SV_RADIO_XVFB=1  # the view test puts the control in a window
source "${SV_SOURCE_DIR:?}/scripts/testlib/station_env.sh" vav_editor
sox -q -n -r 44100 -c 2 -b 16 sweep.wav synth 2 sine 200-6000 sine 300-9000 gain -1 || exit 1
# effect name, sox effect (no dither: the results must be exact)
effects=(
  "reverse|reverse"
  "invert|vol -1"
  "level120|vol 1.2"
  "level80|vol 0.8"
  "fadein|fade t LEN"
  "fadeout|fade t 0 LEN LEN"
  "norm80|norm -1.9382"
  "silence|vol 0"
)
sox -q sweep.wav head.wav trim 0 22050s
sox -q sweep.wav middle.wav trim 22050s 44100s
sox -q sweep.wav tail.wav trim 66150s
for e in "${effects[@]}"; do
  name=${e%%|*} fx=${e#*|}
  sox -q -D sweep.wav "${name}_whole.wav" ${fx//LEN/88200s} 2>/dev/null || exit 1
  sox -q -D middle.wav mid.wav ${fx//LEN/44100s} 2>/dev/null || exit 1
  sox -q head.wav mid.wav tail.wav "${name}_middle.wav" || exit 1
done
sox -q -n -r 44100 -c 2 -b 16 play.wav synth 1 sine 500-2000 sine 700-3000 gain -3 || exit 1
# WAV files of each coding read with ffmpeg's decoding, chained Ogg Vorbis files.
bash "$SV_SOURCE_DIR/platform/vav/tests/make_codings.sh" || exit 1
source "$SV_SOURCE_DIR/scripts/testlib/pulse.sh"
start_pulse || exit 1
tone_raw tone.raw 1000:60
feed_pulse tone.raw
record_output played.raw
# The recording runs once parec has written its first data (a machine loaded several times over
# can take seconds to start it; only a hang reaches the bound).
deadline=$((SECONDS + 180))
while [ ! -s played.raw ] && kill -0 "$parec_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
SV_EDIT_DIR=$(winpath .) "$SV_SOURCE_DIR/scripts/wine-run.sh" "$exe" --gtest_brief=1 "$@" || exit 1

# What ffprobe says of the saved files (when the test program saved them).
fail=0
probe() {
  [ -f "$1" ] || return 0
  local got
  got=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 "$1")
  if [ "$got" != "$2" ]; then
    echo "ffprobe $1: '$got', expected '$2'" >&2
    fail=1
  fi
}
probe out.wav pcm_s16le,22050,1
probe out.mp3 mp3,44100,2
probe out.ogg vorbis,44100,2

# The played file within what reached the output.
kill "$parec_pid"; wait "$parec_pid" 2>/dev/null
/usr/bin/python3 "$SV_SOURCE_DIR/scripts/testlib/played_check.py" play.wav played.raw || fail=1
exit $fail
