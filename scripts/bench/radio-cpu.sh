#!/usr/bin/env bash
# What the internet radio costs while it runs: CPU of the Sonvix2 process and of the
# wineserver, in percent of one core, over windows of a few seconds, beside streamripper
# recording the same mount (its own process's CPU).
#   scripts/bench/radio-cpu.sh [seconds per window] [rounds] [preset] [sample rate]
# Phases, each measured in `rounds` windows:
#   wine     a bare Wine program (Wine's own notepad, its window open, alone in the prefix):
#            what Wine itself costs while a program waits, to set the idle figure against;
#   idle     the main window on the radio page with a visualisation preset (default 5)
#            selected, nothing playing;
#   play     one 128 kbit/s MP3 station (icecast2 on loopback, its title changing every
#            10 s, 44100 Hz unless the sample rate is given) played and recorded per title;
#   peer     streamripper recording the same mount (windows alternate with "play").
# Needs a built tree (Sonvix2, svrun) and icecast2, ffmpeg, curl, streamripper; starts Xvfb
# when no display works. The machine's load is printed before and after: on a shared machine
# the figures are only comparable next to it.
set -uo pipefail
seconds=${1:-20}
rounds=${2:-3}
preset=${3:-5}
rate=${4:-44100}
here=$(cd "$(dirname "$0")/.." && pwd)
export SV_SOURCE_DIR=${SV_SOURCE_DIR:-$(cd "$here/.." && pwd)}
export SV_BINARY_DIR=${SV_BINARY_DIR:-$SV_SOURCE_DIR/build}
SV_RADIO_XVFB=1 source "$SV_SOURCE_DIR/scripts/testlib/station_env.sh" radio_cpu_bench out rip
export WINEDEBUG=-all
svrun() { wine "$SV_BUILD/bin/svrun.exe" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
reg() { wine_tool reg add "HKCU\\Software\\Morvent\\Sonvix2$1" /v "$2" /t "$3" /d "$4" /f </dev/null >/dev/null 2>&1; }

# The station: 10 s of MP3 at 128 kbit/s sent round and round, its title changed every 10 s.
ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=440:duration=10,volume=0.4" \
  -f lavfi -i "anoisesrc=d=10:a=0.1:seed=7" -filter_complex "[0][1]amix=inputs=2:normalize=0" \
  -ar "$rate" -ac 2 -b:a 128k -write_xing 0 -id3v2_version 0 s128.mp3 || exit 1
start_icecast 2 || exit 1
feed_mount s128.mp3 s128.mp3 log/ffmpeg.out
url="http://127.0.0.1:$icecast_port/s128.mp3"
(
  n=1
  while true; do
    curl -s -o /dev/null -u admin:adminpw \
      "http://127.0.0.1:$icecast_port/admin/metadata?mount=/s128.mp3&mode=updinfo&song=Artist%20$n%20-%20Song%20$n"
    n=$((n + 1)); sleep 10
  done
) &
pids+=($!)
sleep 2

# The program's profile: the radio page to start with, the station in its list and selected,
# the preset, recordings into out/.
wine_tool reg delete 'HKCU\Software\Morvent\Sonvix2' /f </dev/null >/dev/null 2>&1
reg '\MessageBoxes' 2458 REG_DWORD 1
reg '\MessageBoxes' 2459 REG_DWORD 1
reg '\Settings' FirstTimeRun REG_DWORD 0
reg '\Settings' UpdateCheck REG_DWORD 0
reg '\Settings' MusicFolder REG_SZ "$(winpath out)"
reg '\Settings' SelectedURL REG_SZ "$url"
reg '\Settings' LastVisualization REG_DWORD "$preset"
reg '' StartWithProjectType REG_DWORD 1
list=$(find "$WINEPREFIX/drive_c/users" -maxdepth 4 -path '*AppData/Roaming' | head -1)/Morvent/Sonvix\ 2
mkdir -p "$list"
printf '[favorites]\r\nnumberofentries=0\r\n\r\n\r\n[playlist]\r\nnumberofentries=1\r\n\r\nFile1=%s\r\nTitle1=Bench\r\nType1=\r\nGenre1=\r\nTitleFormat1=%%1 - %%2\r\nSplitSize1=0\r\nSplitMode1=3\r\nBitrate1=\r\nOffset1=0\r\nOverlap1=10\r\nFavorites1=0\r\nRating1=0\r\nBlackList1=\r\n\r\n' \
  "$url" > "$list/Station.pls"

# The audio components (the visualisation's controls) registered in the prefix, as the
# program's installation does; without them the main window shows no visualisation.
wine_tool regsvr32 /s "$(winpath "$SV_BUILD/bin/kwvav.dll")" </dev/null >/dev/null 2>&1 ||
  { echo "kwvav.dll not registered"; exit 1; }

awk() { LC_ALL=C command awk "$@"; }  # figures with a decimal point whatever the locale
# CPU ticks (user + system) of a process; the wineserver of this prefix.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
hz=$(getconf CLK_TCK)
# The processes of this prefix (other prefixes on the machine run the same programs).
ours() { tr '\0' '\n' < "/proc/$1/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; }
# window <pid>: percent of a core of the process and of the wineserver over $seconds.
window() {
  local p0 s0 p1 s1
  p0=$(ticks "$1"); s0=$(ticks "$server")
  sleep "$seconds"
  p1=$(ticks "$1"); s1=$(ticks "$server")
  awk -v p=$((p1 - p0)) -v s=$((s1 - s0)) -v hz="$hz" -v t="$seconds" \
    'BEGIN { printf "%.2f %.2f %.2f\n", 100 * p / hz / t, 100 * s / hz / t, 100 * (p + s) / hz / t }'
}

# With SV_RADIO_THREADS=1 each "play" window also lists the program's busiest threads (percent
# of a core, Linux thread id and name), to see where the time goes.
threadticks() {
  local t
  for t in /proc/"$1"/task/*; do
    [ -r "$t/stat" ] && echo "${t##*/} $(sed 's/^[0-9]* (\(.*\)) . \(.*\)$/\1|\2/' "$t/stat" |
      awk -F'|' '{ split($2, f, " "); gsub(/ /, "_", $1); print f[11] + f[12], $1 }')"
  done
}
threadwindow() {
  local before
  before=$(threadticks "$1")
  sleep "$seconds"
  threadticks "$1" | awk -v hz="$hz" -v t="$seconds" -v before="$before" '
    BEGIN { n = split(before, l, "\n"); for (i = 1; i <= n; i++) { split(l[i], f, " "); b[f[1]] = f[2] } }
    { d = $2 - b[$1]; if (d > 0) printf "  thread %-8s %6.2f %s\n", $1, 100 * d / hz / t, $3 }' | sort -k3 -rn | head -12
}

# winprocess <name pattern>: the Windows process of this prefix (not its starter).
winprocess() {
  local p found=""
  for p in $(pgrep -f "$1"); do
    ours "$p" && [ "$(cut -d' ' -f2 "/proc/$p/stat")" != "(wine)" ] && found=$p
  done
  echo "$found"
}
findserver() {
  server=""
  for p in $(pgrep -x 'wineserver|wineserver64'); do ours "$p" && server=$p; done
  [ -n "$server" ] || { echo "no wineserver for $WINEPREFIX"; exit 1; }
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo "phase  round  program%  wineserver%  together%"
# The bare program first, alone with the prefix's own services.
wine notepad </dev/null >log/notepad.out 2>&1 &
starter=$!
bare=""
for _ in $(seq 300); do bare=$(winprocess 'notepad\.exe'); [ -n "$bare" ] && break; sleep 0.2; done
[ -n "$bare" ] || { echo "no notepad process"; exit 1; }
findserver
sleep 8
for r in $(seq "$rounds"); do echo "wine   $r      $(window "$bare")"; done
kill "$bare" 2>/dev/null; wait "$starter" 2>/dev/null

wine "$SV_BUILD/bin/Sonvix2.exe" </dev/null >log/sonvix.out 2>&1 &
pids+=($!)
svrun window 60000 >/dev/null || { echo "no main window"; exit 1; }
program=$(winprocess 'Sonvix2\.exe')
[ -n "$program" ] || { echo "no Sonvix2 process"; exit 1; }
findserver
echo "program $program, wineserver $server"
sleep 8
for r in $(seq "$rounds"); do echo "idle   $r      $(window "$program")"; done
# A user's clicks (XTest on the display): a double click on the station's row plays it, the
# toolbar's record button records it per title. Positions in the main window at its size.
xclick() {
  local at
  at=$(xwininfo -root -tree | grep '"Sonvix 2"' | head -1 | grep -oE '\+[0-9]+\+[0-9]+ *$' | tr '+' ' ')
  [ -n "$at" ] || at="0 0"
  python3 - "$1" "$2" "$3" $at <<'PY'
import ctypes, sys, time
x11, xt = ctypes.CDLL("libX11.so.6"), ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
d = ctypes.c_void_p(x11.XOpenDisplay(None))
x, y, n, ox, oy = (int(v) for v in sys.argv[1:6])
xt.XTestFakeMotionEvent(d, -1, ox + x, oy + y, 0)
for _ in range(n):
    xt.XTestFakeButtonEvent(d, 1, 1, 0); xt.XTestFakeButtonEvent(d, 1, 0, 0)
    x11.XFlush(d); time.sleep(0.05)
x11.XCloseDisplay(d)
PY
}
xclick 380 248 2   # the row "Bench"
sleep 3
xclick 333 206 1   # "Aufzeichnen"
sleep 8
svrun shot "$(winpath log/playing.png)" >/dev/null
for r in $(seq "$rounds"); do
  if [ "${SV_RADIO_THREADS:-0}" = 1 ]; then threadwindow "$program" & tw=$!; fi
  echo "play   $r      $(window "$program")"
  [ "${SV_RADIO_THREADS:-0}" = 1 ] && wait "$tw"
  streamripper "$url" -d rip -s -a "peer.mp3" --quiet >/dev/null 2>&1 &
  rip=$!
  sleep 2
  p0=$(ticks "$rip"); sleep "$seconds"; p1=$(ticks "$rip")
  kill "$rip" 2>/dev/null; wait "$rip" 2>/dev/null
  awk -v p=$((p1 - p0)) -v hz="$hz" -v t="$seconds" -v r="$r" 'BEGIN { printf "peer   %s      %.2f  0.00  %.2f\n", r, 100 * p / hz / t, 100 * p / hz / t }'
done
svrun command 32806 >/dev/null   # stop the recording, "Ja" to the question
svrun answer Ja 10000 >/dev/null
svrun close 30000 >/dev/null
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "files: $(find out -name '*.mp3' | wc -l) recorded by the program, $(find rip -name '*.mp3' | wc -l) by streamripper"
