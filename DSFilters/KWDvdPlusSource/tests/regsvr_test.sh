#!/usr/bin/env bash
# Registers both filter modules with regsvr32 in the test prefix, checks the COM classes
# and the DirectShow filter entries with reg query, then unregisters and checks they left.
set -euo pipefail
source "$SV_SOURCE_DIR/scripts/env.sh"
[ -f "$WINEPREFIX/system.reg" ] || "$SV_SOURCE_DIR/scripts/wine-prefix.sh" >&2
bin=${SV_BIN_DIR:?}
cat_filters='{083863F1-70DE-11D0-BD40-00A0C911CE86}'
q() { wine_tool reg query "$@" </dev/null 2>/dev/null | tr -d '\r'; }

check() {  # check <module> <clsid> <name>
  local ax=$1 clsid=$2 name=$3 win
  win="Z:$(echo "$bin/$ax" | tr / '\\')"
  wine_tool regsvr32 /s "$win" </dev/null >/dev/null 2>&1 || { echo "FAIL: regsvr32 $ax"; exit 1; }
  q "HKCR\\CLSID\\$clsid\\InprocServer32" | grep -qi "$ax" || { echo "FAIL: $ax: no InprocServer32"; exit 1; }
  q "HKCR\\CLSID\\$clsid" | grep -q "$name" || { echo "FAIL: $ax: class name"; exit 1; }
  q "HKCR\\CLSID\\$cat_filters\\Instance\\$clsid" | grep -q "$name" || { echo "FAIL: $ax: not in the filter category"; exit 1; }
  wine_tool regsvr32 /u /s "$win" </dev/null >/dev/null 2>&1 || { echo "FAIL: regsvr32 /u $ax"; exit 1; }
  if q "HKCR\\CLSID\\$clsid\\InprocServer32" | grep -qi "$ax"; then echo "FAIL: $ax still registered"; exit 1; fi
  if q "HKCR\\CLSID\\$cat_filters\\Instance\\$clsid" | grep -q "$name"; then echo "FAIL: $ax filter entry left"; exit 1; fi
  echo "$ax: registered and unregistered"
}
check KWDvdPlusSource.ax '{5F3C00B3-28DA-45E9-95F7-844250AE2840}' 'KW DVDPlus Source'
check KVR9LPCMDecoder.ax '{A0669B00-1458-4A68-BD50-2C434653B412}' 'KVR9 LPCM Parser'
echo OK
