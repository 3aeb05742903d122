#!/usr/bin/env bash
# Speed of the "Audio auslesen" page's preview player, run on demand (not a test), on the
# page's fixture disc "alpha" (player_bench.exe, see its head):
#   - from a click on a title and on play to the first picture (target: at most 1.0 s),
#   - from a timeline click while paused to the new picture (target: at most 0.3 s).
#   Sonvix/Player/tests/player_bench.sh [runs]     (default 20; medians printed)
# Needs a built tree (targets player_bench and the modules) and a display (Xvfb is started
# when none works). The load is printed: on a shared machine the figures are only comparable
# beside it.
set -euo pipefail
runs=${1:-20}
here=$(cd "$(dirname "$0")/../../.." && pwd)
source "$here/scripts/env.sh"
source "$here/scripts/xvfb.sh"
"$here/scripts/wine-prefix.sh" >/dev/null
wineserver -p </dev/null >/dev/null 2>&1 || true
wine_locale=${LC_ALL:-C}
export LC_ALL=C
bash "$here/Sonvix/ConvertDVD/tests/make_dvd_form_fixtures.sh" "$SV_BUILD/dvdform_fx"
work=$(mktemp -d "${TMPDIR:-/tmp}/player_bench.XXXXXX")
trap 'rm -rf "$work"; [ -n "${SV_XVFB_PID:-}" ] && kill "$SV_XVFB_PID" 2>/dev/null; true' EXIT
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
SV_BINARY_DIR=$SV_BUILD LC_ALL=$wine_locale wine "$SV_BUILD/bin/player_bench.exe" "$runs" 2>"$work/err" |
  tr -d '\r' >"$work/out" || { cat "$work/err" >&2; exit 1; }
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
for kind in open seek; do
  n=$(awk -v k=$kind '$1 == k' "$work/out" | wc -l)
  [ "$n" -gt 0 ] || { echo "$kind: no runs" >&2; cat "$work/err" >&2; exit 1; }
  printf '%s: median %.3f s of %d (min %.3f, max %.3f)\n' "$kind" \
    "$(awk -v k=$kind '$1 == k { print $2 }' "$work/out" | median)" "$n" \
    "$(awk -v k=$kind '$1 == k { print $2 }' "$work/out" | sort -g | head -1)" \
    "$(awk -v k=$kind '$1 == k { print $2 }' "$work/out" | sort -g | tail -1)"
done
printf 'open, of it until the caption named the title: median %.3f s\n' \
  "$(awk '$1 == "open" { print $4 }' "$work/out" | median)"
