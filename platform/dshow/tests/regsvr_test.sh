#!/usr/bin/env bash
# Registers the test filter module with Wine's regsvr32, checks the COM server and the
# filter entries in what "reg export" writes, removes it again and checks that both are gone.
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
# The class keys as "reg export" writes them (one Wine process for all the queries): the
# values of one key, its path given as in the export, e.g. "CLSID\{...}\InprocServer32".
# A busy machine can make one export fail (nothing written); it is a read, so it is tried
# again, and what reg said is shown when none worked.
export_classes() {
  local try status
  for try in 1 2 3; do
    rm -f "$work/classes.reg" "$work/classes.txt"
    wine_tool reg export 'HKEY_LOCAL_MACHINE\Software\Classes\CLSID' "$(winepath -w "$work/classes.reg")" /y \
      >"$work/reg.log" 2>&1
    status=$?
    iconv -f UTF-16LE -t UTF-8 "$work/classes.reg" 2>/dev/null | tr -d '\r' >"$work/classes.txt" || : >"$work/classes.txt"
    [ "$status" -eq 0 ] && grep -q '^\[' "$work/classes.txt" && return 0
  done
  echo "reg export failed ($status): $(cat "$work/reg.log")"
}
values() {  # values <path below Classes>
  KEY="[HKEY_LOCAL_MACHINE\\Software\\Classes\\$1]" \
    awk 'tolower($0) == tolower(ENVIRON["KEY"]) { on = 1; next } /^\[/ { on = 0 } on && NF' "$work/classes.txt"
}
exists() { grep -qiF "[HKEY_LOCAL_MACHINE\\Software\\Classes\\$1]" "$work/classes.txt"; }
work=$(mktemp -d)
trap 'wine_tool regsvr32 /s /u "$ax" >/dev/null 2>&1; rm -rf "$work"' EXIT

wine_tool regsvr32 /s "$ax" >/dev/null 2>&1 || fail "regsvr32 registering"
export_classes
for clsid in "${!names[@]}"; do
  server=$(values "CLSID\\$clsid\\InprocServer32")
  grep -q '"ThreadingModel"="Both"' <<<"$server" || fail "$clsid: threading model: $server"
  grep -qiF "@=\"${ax//\\/\\\\}\"" <<<"$server" || fail "$clsid: server path: $server"
  grep -qF "@=\"${names[$clsid]}\"" <<<"$(values "CLSID\\$clsid")" || fail "$clsid: class name"
  inst=$(values "CLSID\\$category\\Instance\\$clsid")
  grep -qF "\"FriendlyName\"=\"${names[$clsid]}\"" <<<"$inst" || fail "$clsid: friendly name: $inst"
  grep -qiF "\"CLSID\"=\"$clsid\"" <<<"$inst" || fail "$clsid: filter class id"
  # Filter data: version 2, then the merit (MERIT_DO_NOT_USE, little-endian).
  grep -q '"FilterData"=hex:02,00,00,00,00,00,20,00' <<<"$inst" || fail "$clsid: filter data: $inst"
done

wine_tool regsvr32 /s /u "$ax" >/dev/null 2>&1 || fail "regsvr32 unregistering"
export_classes
[ -s "$work/classes.txt" ] || fail "no class keys exported"
for clsid in "${!names[@]}"; do
  ! exists "CLSID\\$clsid" || fail "$clsid: COM server entry left behind"
  ! exists "CLSID\\$category\\Instance\\$clsid" || fail "$clsid: filter entry left behind"
done
# Removing what is not there is not an error.
wine_tool regsvr32 /s /u "$ax" >/dev/null 2>&1 || fail "regsvr32 unregistering twice"

[ "$failures" -eq 0 ] && echo "registration checks passed"
exit $((failures > 0))
