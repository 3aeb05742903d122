#!/usr/bin/env bash
# The library exports every function the wrapper loads, and no program of the build imports
# the library statically (it is loaded on first use).
#   optavo_exports_test.sh <Optavo.dll> <wrapper header> <bin folder>
set -euo pipefail
dll=$1 header=$2 bin=$3
objdump=x86_64-w64-mingw32-objdump
exports=$($objdump -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p')
[ -n "$exports" ] || { echo "FAIL: no export table" >&2; exit 1; }
missing=0
for fn in $(grep -o 'X(Optavo_[A-Za-z_]*)' "$header" | sed 's/X(\(.*\))/\1/'); do
  grep -qw "$fn" <<<"$exports" || { echo "FAIL: $fn not exported" >&2; missing=1; }
done
for fn in Optavo_Test_LoadConfig Optavo_Test_InjectError Optavo_Test_GetCallLog Optavo_Test_SetEnumDelay; do
  grep -qw "$fn" <<<"$exports" || { echo "FAIL: $fn not exported" >&2; missing=1; }
done
for exe in "$bin"/*.exe; do
  if $objdump -p "$exe" | grep -qi 'DLL Name: Optavo.dll'; then
    echo "FAIL: $(basename "$exe") imports Optavo.dll statically" >&2
    missing=1
  fi
done
[ $missing = 0 ] && echo ok
exit $missing
