#!/usr/bin/env bash
# Registers KwAviWriterMS.ax with Wine's regsvr32, reads the registration back (the COM
# server entry with "reg query"; the filter through IFilterMapper2), unregisters it and
# checks that both are gone.
set -u
export SV_BUILD=${SV_BINARY_DIR:?}
source "${SV_SOURCE_DIR:?}/scripts/env.sh"
[ -f "$WINEPREFIX/system.reg" ] || "$SV_ROOT/scripts/wine-prefix.sh" >&2

ax=$(winepath -w "$SV_BIN_DIR/KwAviWriterMS.ax" 2>/dev/null)
check="$SV_BIN_DIR/KwAviWriterRegCheck.exe"
clsid='{ABD4F709-DC6B-484C-846B-7300537B7316}'
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
query() { wine_tool reg query "$1" 2>/dev/null | tr -d '\r'; }

trap 'wine_tool regsvr32 /s /u "$ax" >/dev/null 2>&1' EXIT

wine_tool regsvr32 /s "$ax" >/dev/null 2>&1 || fail "regsvr32 registering"
server=$(query "HKCR\\CLSID\\$clsid\\InprocServer32")
grep -q 'ThreadingModel *REG_SZ *Both$' <<<"$server" || fail "threading model: $server"
grep -qiF "$ax" <<<"$server" || fail "server path: $server"
"$SV_ROOT/scripts/wine-run.sh" "$check" present || fail "read back after registering"

wine_tool regsvr32 /s /u "$ax" >/dev/null 2>&1 || fail "regsvr32 unregistering"
! wine_tool reg query "HKCR\\CLSID\\$clsid" >/dev/null 2>&1 || fail "COM server entry left behind"
"$SV_ROOT/scripts/wine-run.sh" "$check" absent || fail "read back after unregistering"

[ "$failures" -eq 0 ] && echo "registration checks passed"
exit $((failures > 0))
