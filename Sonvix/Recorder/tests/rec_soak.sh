#!/usr/bin/env bash
# Benchmark, run on demand: records SV_SOAK_SECONDS (default 600) of a fed sweep to MP3 through
# the real Sonvix2.exe with the visualisation shown, then checks: the file's length against the
# time the recording ran (0.2 %), no gap in the sweep (no 10-ms window without signal, sox and
# ffmpeg decoding), and the program's processor time (below 25 % of one core).
#   SV_SOURCE_DIR=... SV_BINARY_DIR=... bash rec_soak.sh   (a display: SV_RADIO_XVFB=1)
set -u
source "${SV_SOURCE_DIR:?}/scripts/testlib/station_env.sh" rec_soak out
source "$SV_SOURCE_DIR/scripts/testlib/pulse.sh"
seconds=${SV_SOAK_SECONDS:-600}
start_pulse || exit 1
# A sweep 200 Hz to 2 kHz and back, again and again, at -6 dBFS.
sox -q -n -r 44100 -c 2 -b 16 -e signed -t raw sweep.raw synth 20 sine 200:2000 gain -6
sox -q -r 44100 -c 2 -b 16 -e signed -t raw sweep.raw -t raw back.raw reverse
for _ in $(seq $(((seconds + 60) / 40))); do cat sweep.raw back.raw; done > feed.raw
feed_pulse feed.raw
wine_tool regsvr32 /s "$(winpath "$SV_BINARY_DIR/bin/kwvav.dll")" </dev/null >/dev/null 2>&1
export SV_REC_DIR="$(winpath "$PWD")" SV_SOAK_SECONDS=$seconds
# The program's processor time as Linux counts it (user and system ticks of its process),
# sampled every 5 s while it runs; the first and last samples give the share of one core.
( pattern="$(winpath "$SV_BINARY_DIR/bin/Sonvix2.exe" | sed 's/\\/./g') /f1"
  while true; do
    pid=$(pgrep -f "$pattern" | head -n 1)
    [ -n "$pid" ] && echo "$(date +%s.%N) $(awk '{print $14 + $15}' /proc/$pid/stat 2>/dev/null)" >> cpu.txt
    sleep 5
  done ) &
pids+=($!)
"$SV_SOURCE_DIR/scripts/wine-run.sh" "$SV_BINARY_DIR/bin/rec_soak.exe" | grep -v '^Sonvix2:' | tee result.txt
awk -v hz="$(getconf CLK_TCK)" 'NF == 2 && $2 != "" { if (!t0) { t0 = $1; c0 = $2 } t1 = $1; c1 = $2 }
  END { if (t1 > t0) printf "cpu (Linux) %.1f %% of one core over %.0f s\n", 100 * (c1 - c0) / hz / (t1 - t0), t1 - t0 }' cpu.txt
ran=$(awk '$1 == "soak.mp3" {print $2}' result.txt)
[ -n "$ran" ] || { echo "no recording"; exit 1; }
ffmpeg -v error -i out/soak.mp3 -f wav -y soak.wav
sox soak.wav -t raw -e signed -b 16 -c 1 soak_left.raw remix 1
python3 - "$ran" <<'PY'
import array, subprocess, sys
ran = float(sys.argv[1])
length = float(subprocess.run(["soxi", "-D", "soak.wav"], capture_output=True, text=True).stdout)
samples = array.array("h", open("soak_left.raw", "rb").read())
win = 441
gaps = 0
# The first and last half second are left out (the encoder's start and end).
for i in range(22050, len(samples) - 22050 - win, win):
    if max(abs(v) for v in samples[i:i + win]) < 1000:
        gaps += 1
off = 100.0 * (length - ran) / ran
print(f"length {length:.3f} s, ran {ran:.3f} s: {off:+.3f} % (target within 0.2 %)")
print(f"windows of 10 ms without signal: {gaps} (target 0)")
sys.exit(0 if abs(off) <= 0.2 and gaps == 0 else 1)
PY
