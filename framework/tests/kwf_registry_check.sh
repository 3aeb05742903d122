#!/usr/bin/env bash
# Registry values written by the framework, checked from outside with Wine's reg tool;
# a REG_EXPAND_SZ value added from outside is read back unexpanded.
set -u
here=$(cd "$(dirname "$0")" && pwd)
run="$SV_SOURCE_DIR/scripts/wine-run.sh"
helper="$SV_BIN_DIR/kwf_test_helper.exe"
source "$SV_SOURCE_DIR/scripts/env.sh"
fail=0
check() {  # check <text> <pattern> <what>
  if ! grep -Eq "$2" <<<"$1"; then echo "FAIL: $3"; echo "$1"; fail=1; fi
}
query() { wine_tool reg query "$1" 2>&1 | tr -d '\r'; }

wine_tool reg delete 'HKCU\SOFTWARE\SonvixTest\RegCheck' /f >/dev/null 2>&1
wine_tool reg delete 'HKCU\Software\SonvixTest\RegCheckApp' /f >/dev/null 2>&1
"$run" "$helper" reg-write || { echo "FAIL: helper reg-write"; exit 1; }

out=$(query 'HKCU\SOFTWARE\SonvixTest\RegCheck\Trace')
check "$out" 'TraceFlag[[:space:]]+REG_DWORD[[:space:]]+0x2a' "DWORD entry"
check "$out" 'TraceFileName[[:space:]]+REG_SZ[[:space:]]+C:\\temp\\trace\.txt' "string entry"
out=$(query 'HKCU\SOFTWARE\SonvixTest\RegCheck')
check "$out" 'Version[[:space:]]+REG_SZ[[:space:]]+2\.0' "entry of the application key itself"
out=$(query 'HKCU\Software\SonvixTest\RegCheckApp\Fenster')
check "$out" 'Breite[[:space:]]+REG_DWORD[[:space:]]+0x280' "profile int"
check "$out" 'Titel[[:space:]]+REG_SZ[[:space:]]+Hauptfenster' "profile string"
check "$out" 'Blob[[:space:]]+REG_BINARY[[:space:]]+DEAD0001' "profile binary"

wine_tool reg add 'HKCU\SOFTWARE\SonvixTest\RegCheck\Trace' /v Pfad /t REG_EXPAND_SZ /d '%SystemRoot%\x.txt' /f >/dev/null 2>&1
out=$("$run" "$helper" reg-read Trace Pfad | tr -d '\r')
check "$out" '^hr=0x00000000 value=\[%SystemRoot%\\x\.txt\]$' "REG_EXPAND_SZ read unexpanded"

wine_tool reg delete 'HKCU\SOFTWARE\SonvixTest\RegCheck' /f >/dev/null 2>&1
wine_tool reg delete 'HKCU\Software\SonvixTest\RegCheckApp' /f >/dev/null 2>&1
[ $fail = 0 ] && echo "registry checks passed"
exit $fail
