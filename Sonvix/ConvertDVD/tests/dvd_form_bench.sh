#!/usr/bin/env bash
# Speed of the "Audio auslesen" page, run on demand (not a test): the 60 s title of the page's
# fixtures (MP2 stereo, 48 kHz) to Ogg Vorbis at 224 kbit/s and MP3 at 256 kbit/s (quality step
# 4, 48 kHz stereo), in alternating runs of
#   - the real Sonvix2.exe (dvd_form_bench.exe: from the click on "Konvertieren" until the
#     completion message),
#   - the DVD audio encode tool on the same job (its own run time, and its whole process),
#   - ffmpeg's extract-and-encode of the title's video object file (whole process).
#   Sonvix/ConvertDVD/tests/dvd_form_bench.sh [pairs]     (default 3; medians printed)
# Targets: the page's run within 5 % of the tool's run; at least 0.8x ffmpeg's speed.
# Needs a built tree (targets dvd_form_bench, DvdAudioEncodeTool, Sonvix2 and the modules) and a
# display (Xvfb is started when none works). The load is printed: on a shared machine the
# figures are only comparable beside it.
set -euo pipefail
pairs=${1:-3}
here=$(cd "$(dirname "$0")/../../.." && pwd)
source "$here/scripts/env.sh"
source "$here/scripts/xvfb.sh"
"$here/scripts/wine-prefix.sh" >/dev/null
wineserver -p </dev/null >/dev/null 2>&1 || true
# The German locale is Wine's; this script's own figures are C numbers.
wine_locale=${LC_ALL:-C}
export LC_ALL=C
winpath() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }
bash "$here/Sonvix/ConvertDVD/tests/make_dvd_form_fixtures.sh" "$SV_BUILD/dvdform_fx"
dvd="$SV_BUILD/dvdform_fx/long"
work=$(mktemp -d "${TMPDIR:-/tmp}/dvd_form_bench.XXXXXX")
trap 'rm -rf "$work"; [ -n "${SV_XVFB_PID:-}" ] && kill "$SV_XVFB_PID" 2>/dev/null; true' EXIT

program() {   # program <format entry>: seconds of the page's run
  rm -rf "$work/page"; mkdir -p "$work/page"
  LC_ALL=$wine_locale wine "$SV_BUILD/bin/dvd_form_bench.exe" "$1" 4 "$(winpath "$dvd")" "$(winpath "$work/page")" 2>"$work/err" |
    tr -d '\r' | awk '$1 == "seconds" { print $2 }'
}
tool() {   # tool <ogg|mp3> <kbit>: "<run seconds> <process seconds>"
  local t0 t1 ms
  rm -f "$work/tool.$1"
  t0=$(date +%s.%N)
  ms=$(LC_ALL=$wine_locale wine "$SV_BUILD/bin/DvdAudioEncodeTool.exe" --job "$1" "$(winpath "$work/tool.$1")" 48000 2 "$2" \
         --seg dvd "$(winpath "$dvd/VIDEO_TS/VIDEO_TS.IFO")" 0 0xC0 -1 0 600000000 2>/dev/null |
       tr -d '\r' | grep -o 'elapsed_ms=[0-9]*' | head -1 | cut -d= -f2)
  t1=$(date +%s.%N)
  awk -v m="$ms" -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f %.3f\n", m / 1000, b - a }'
}
peer() {   # peer <ext> <ffmpeg codec arguments...>: seconds of the whole process
  local ext=$1 t0 t1; shift
  t0=$(date +%s.%N)
  ffmpeg -nostdin -v error -y -i "$dvd/VIDEO_TS/VTS_01_1.VOB" -map 0:a:0 "$@" "$work/peer.$ext" >/dev/null
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
for mode in ogg mp3; do
  case $mode in
    ogg) entry=OGG kbit=224 codec=(-c:a libvorbis -b:a 224k) ;;
    mp3) entry=MP3 kbit=256 codec=(-c:a libmp3lame -b:a 256k) ;;
  esac
  ours=() runs=() procs=() theirs=() toRun=() toProc=()
  for _ in $(seq "$pairs"); do
    o=$(program "$entry") || o=
    read -r r p < <(tool "$mode" "$kbit")
    runs+=("$r") procs+=("$p")
    theirs+=("$(peer "$mode" "${codec[@]}" -ar 48000)")
    if [ -n "$o" ]; then
      ours+=("$o")
      # The host's speed drifts between pairs: each run against its neighbour.
      toRun+=("$(awk -v a="$o" -v b="$r" 'BEGIN { print (a - b) * 100 / b }')")
      toProc+=("$(awk -v a="$o" -v b="$p" 'BEGIN { print (a - b) * 100 / b }')")
    else
      echo "  $mode: a run of the program failed: $(tr -d '\r' <"$work/err" | tail -1)"
    fi
  done
  o=$(printf '%s\n' "${ours[@]}" | median)
  r=$(printf '%s\n' "${runs[@]}" | median)
  p=$(printf '%s\n' "${procs[@]}" | median)
  f=$(printf '%s\n' "${theirs[@]}" | median)
  printf '%s %d kbit: Sonvix2 %.2f s | tool run %.2f s (process %.2f s): %+.1f %% (target within 5 %%) | ffmpeg %.2f s: speed %.2f x (target >= 0.8)\n' \
    "$mode" "$kbit" "$o" "$r" "$p" "$(awk -v a="$o" -v b="$r" 'BEGIN { print (a - b) * 100 / b }')" "$f" \
    "$(awk -v a="$f" -v b="$o" 'BEGIN { print a / b }')"
  printf '  per pair (medians): %+.1f %% against the tool'"'"'s run, %+.1f %% against its whole process\n' \
    "$(printf '%s\n' "${toRun[@]}" | median)" "$(printf '%s\n' "${toProc[@]}" | median)"
  echo "  runs: Sonvix2 ${ours[*]} | tool ${runs[*]} | tool process ${procs[*]} | ffmpeg ${theirs[*]}"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
