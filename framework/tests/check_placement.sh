#!/usr/bin/env bash
# Window placement through the registry: written by one run, checked with wine reg
# query, restored by the next run; a placement wholly off the primary screen is not
# applied, one stored hidden is applied as stored. usage: check_placement.sh <kwf_util_probe.exe>
set -euo pipefail
probe=$1
export SV_BUILD=${SV_BUILD:-$SV_BINARY_DIR}
source "$SV_SOURCE_DIR/scripts/env.sh"
[ -n "${DISPLAY:-}" ] || source "$SV_SOURCE_DIR/scripts/xvfb.sh"
# Exit code 2: the probe's window was not made. On a loaded machine Wine's desktop process can
# miss its start-up answer (Wine then reports that the explorer process failed to start); the
# next start finds the desktop up.
run() {
  local out rc attempt
  for attempt in 1 2 3; do
    rc=0
    out=$("$SV_SOURCE_DIR/scripts/wine-run.sh" "$probe" "$@") || rc=$?
    [ $rc = 2 ] || break
    echo "placement: the probe's window was not made (attempt $attempt)" >&2
  done
  tr -d '\r' <<<"$out"
  return $rc
}
key='HKCU\Software\SonvixTest\KwfUtilProbe\PosTest'
fail=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; fail=1; fi; }
value() { echo "$query" | awk -v n="$1" '$1 == n && $2 == "REG_DWORD" { print $3 }'; }

wine_tool reg delete "$key" /f >/dev/null 2>&1 || true
run placement-write PosTest 100 120 500 420 >/dev/null
query=$(wine_tool reg query "$key" 2>/dev/null | tr -d '\r')
echo "$query"
for name in wp.showCmd wp.flags wp.ptMinPosition.x wp.ptMinPosition.y wp.ptMaxPosition.x wp.ptMaxPosition.y \
            wp.left wp.right wp.top wp.bottom; do
  check "$name stored as a number" '[ -n "$(value $name)" ]'
done
check "normal rectangle stored" '[ "$(value wp.left)" = 0x64 ] && [ "$(value wp.top)" = 0x78 ] &&
                                 [ "$(value wp.right)" = 0x1f4 ] && [ "$(value wp.bottom)" = 0x1a4 ]'
check "show state stored" '[ "$(value wp.showCmd)" = 0x1 ]'

out=$(run placement-restore PosTest)
echo "$out"
check "restored where it was written" '[[ "$out" == *"applied=1 visible=1 showCmd=1 rect=100,120,500,420 onscreen=1"* ]]'

# Stores the given values (name=8 hex digits) over the section's, then restores the probe's
# window from it; the probe's line is in $out.
regfile=$(mktemp --suffix=.reg)
trap 'rm -f "$regfile"' EXIT
restore_stored() {
  local entries="" kv
  for kv in "$@"; do entries+="\"wp.${kv%%=*}\"=dword:${kv#*=}\r\n"; done
  printf "REGEDIT4\r\n\r\n[%s]\r\n$entries" "HKEY_CURRENT_USER${key#HKCU}" > "$regfile"
  wine_tool reg import "Z:${regfile//\//\\}" >/dev/null 2>&1
  out=$(run placement-restore PosTest)
  echo "$out"
}

# Wholly off the primary screen (a removed monitor): not applied, the window keeps its own
# placement. A placement stored hidden is applied hidden.
restore_stored left=00001388 right=00001518
check "an off-screen placement is not applied" '[[ "$out" == *"applied=0 visible=0"*"rect=10,10,210,160"* ]]'
restore_stored showCmd=00000000 left=00000064 right=000001f4
check "a placement stored hidden is applied hidden" '[[ "$out" == *"applied=1 visible=0 "*"rect=100,120,500,420"* ]]'

# Nothing stored: the window keeps its own placement.
wine_tool reg delete "$key" /f >/dev/null 2>&1 || true
out=$(run placement-restore PosTest)
echo "$out"
check "without stored values the window's own placement stays" '[[ "$out" == *"rect=10,10,210,160"* ]]'
wine_tool reg delete 'HKCU\Software\SonvixTest\KwfUtilProbe' /f >/dev/null 2>&1 || true
exit $fail
