# Sourced by tests that capture sound: a private PulseAudio server whose default source is a
# pipe fed at the real-time rate, and Wine's audio driver pointed at it.
# Expects: the current folder as the test's work folder with a log/ subfolder, and an array
# `pids` of background processes the caller ends on exit (station_env.sh gives both).
#
# start_pulse: starts the server (null sink "out" for playback, pipe source "feed" of
#   44.1 kHz stereo 16-bit as the default source), exports PULSE_SERVER and enables Wine's
#   pulse driver for the programs started after it; returns 1 with the server's log when it
#   does not come up.
# feed_pulse <raw file>: writes the file (s16le, 44.1 kHz stereo) into the pipe at the
#   real-time rate, then silence until it is ended; in the background, its pid in `pids`.
#   The pipe source does not pace itself, and without a writer it gives no data at all.
# record_output <raw file>: records what the null sink plays (s16le, 44.1 kHz stereo) into the
#   file with parec, in the background; its pid in `parec_pid` and in `pids`.
# tone_raw <file> <spec...>: makes a feed with sox; each spec is "<hz>:<seconds>" (0 Hz:
#   silence), the tones at -6 dBFS on both channels.

start_pulse() {
  local dir=$PWD/pulse
  mkdir -p "$dir/run" "$dir/state"
  export PULSE_RUNTIME_PATH=$dir/run PULSE_STATE_PATH=$dir/state PULSE_COOKIE=$dir/cookie
  export PULSE_SERVER=unix:$dir/run/native
  pulse_fifo=$dir/feed.fifo
  # -n: none of the system's configuration (no hardware, no session bus); as root it warns.
  HOME=$dir pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$dir/run/native" \
    -L "module-null-sink sink_name=out rate=44100 channels=2" \
    -L "module-pipe-source source_name=feed file=$pulse_fifo format=s16le rate=44100 channels=2" \
    > log/pulseaudio.out 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    [ -p "$pulse_fifo" ] && pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  if ! pactl set-default-source feed 2>/dev/null || ! pactl set-default-sink out 2>/dev/null; then
    echo "pulseaudio did not start: $(tail -5 log/pulseaudio.out)" >&2
    return 1
  fi
  # Wine's pulse driver (env.sh disables it for every other test).
  export WINEDLLOVERRIDES="mscoree,mshtml="
}

feed_pulse() {
  python3 "$SV_SOURCE_DIR/scripts/testlib/pace_feed.py" "$1" "$pulse_fifo" > log/feed.out 2>&1 &
  pids+=($!)
}

record_output() {
  parec -d out.monitor --format=s16le --rate=44100 --channels=2 --raw > "$1" 2> log/parec.out &
  parec_pid=$!
  pids+=($parec_pid)
}

tone_raw() {
  local out=$1 parts=() spec
  shift
  for spec in "$@"; do
    local hz=${spec%%:*} len=${spec#*:} part
    part=$(mktemp -p "$PWD" part.XXXX.raw)
    if [ "$hz" = 0 ]; then
      sox -q -n -r 44100 -c 2 -b 16 -e signed -t raw "$part" trim 0 "$len"
    else
      sox -q -n -r 44100 -c 2 -b 16 -e signed -t raw "$part" synth "$len" sine "$hz" gain -6
    fi
    parts+=("$part")
  done
  cat "${parts[@]}" > "$out"
  rm -f "${parts[@]}"
}
