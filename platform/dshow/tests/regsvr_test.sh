#!/usr/bin/env bash
# Registers the test filter module with Wine's regsvr32, checks the COM server and the
# filter entries with "reg query", removes it again and checks that both are gone.
set -u
export SV_BUILD=${SV_BINARY_DIR:?}
source "${SV_SOURCE_DIR:?}/scripts/env.sh"
[ -f "$WINEPREFIX/system.reg" ] || "$SV_ROOT/scripts/wine-prefix.sh" >&2

ax=$(winepath -w "$SV_BIN_DIR/dshow_testfilters.ax" 2>/dev/null)
category='{083863F1-70DE-11d0-BD40-00A0C911CE86}'
declare -A names=(
  ['{E9F8C512-7D44-4636-B37B-081813ACA383}']='Sv Test Tone Source'
  ['{CE51BC28-93C7-472A-BF5C-BBA676D21FF4}']='Sv Test Pass-Through'
  ['{7D706010-2898-47AB-97B4-237AD709BF12}']='Sv Test Sink'
)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
query() { wine reg query "$1" 2>/dev/null | tr -d '\r'; }
exists() { wine reg query "$1" >/dev/null 2>&1; }

trap 'wine regsvr32 /s /u "$ax" >/dev/null 2>&1' EXIT

wine regsvr32 /s "$ax" >/dev/null 2>&1 || fail "regsvr32 registering"
for clsid in "${!names[@]}"; do
  server=$(query "HKCR\\CLSID\\$clsid\\InprocServer32")
  grep -q 'ThreadingModel *REG_SZ *Both$' <<<"$server" || fail "$clsid: threading model: $server"
  grep -qiF "(Standard)    REG_SZ    $ax" <<<"$server" || grep -qiF "$ax" <<<"$server" || fail "$clsid: server path: $server"
  grep -qF "${names[$clsid]}" <<<"$(query "HKCR\\CLSID\\$clsid")" || fail "$clsid: class name"
  inst=$(query "HKCR\\CLSID\\$category\\Instance\\$clsid")
  grep -q "FriendlyName *REG_SZ *${names[$clsid]}$" <<<"$inst" || fail "$clsid: friendly name: $inst"
  grep -qi "CLSID *REG_SZ *$clsid" <<<"$inst" || fail "$clsid: filter class id"
  # Filter data: version 2, then the merit (MERIT_DO_NOT_USE, little-endian).
  grep -q 'FilterData *REG_BINARY *0200000000002000' <<<"$inst" || fail "$clsid: filter data: $inst"
done

wine regsvr32 /s /u "$ax" >/dev/null 2>&1 || fail "regsvr32 unregistering"
for clsid in "${!names[@]}"; do
  ! exists "HKCR\\CLSID\\$clsid" || fail "$clsid: COM server entry left behind"
  ! exists "HKCR\\CLSID\\$category\\Instance\\$clsid" || fail "$clsid: filter entry left behind"
done
# Removing what is not there is not an error.
wine regsvr32 /s /u "$ax" >/dev/null 2>&1 || fail "regsvr32 unregistering twice"

[ "$failures" -eq 0 ] && echo "registration checks passed"
exit $((failures > 0))
