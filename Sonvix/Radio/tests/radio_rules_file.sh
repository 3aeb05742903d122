#!/usr/bin/env bash
# "Filter.wrf" as written by the program equals the bytes of an independent writer (Python,
# little-endian archive with 1-, 3- and 7-byte string lengths).
set -u
export SV_BUILD=${SV_BINARY_DIR:?}
source "${SV_SOURCE_DIR:?}/scripts/env.sh"
[ -f "$WINEPREFIX/system.reg" ] || "$SV_ROOT/scripts/wine-prefix.sh" >&2
work="$SV_BINARY_DIR/radio_rules_file"
rm -rf "$work"
mkdir -p "$work"
winpath() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }
export WINEDEBUG=-all
export SV_RULES_OUT=$(winpath "$work/Filter.wrf")
"$SV_SOURCE_DIR/scripts/wine-run.sh" "$SV_BIN_DIR/radio_form_logic_tests.exe" --gtest_brief=1 \
    --gtest_filter='TitleFilterRules.SaveWritesArchive*' || { echo "FAIL: writer test"; exit 1; }
python3 - "$work/expected.wrf" <<'PY'
import struct, sys
def s(text):
    b = text.encode("cp1252")
    n = len(b)
    if n < 255:
        head = struct.pack("<B", n)
    elif n < 0xFFFE:
        head = b"\xff" + struct.pack("<H", n)
    else:
        head = b"\xff" + struct.pack("<HI", 0xFFFF, n)
    return head + b
rules = [(0, 0, "Queen"), (1, 1, "a" * 300), (1, 0, "b" * 70000)]  # (mode, field, text)
data = struct.pack("<iii", 1, 1, len(rules))
for mode, field, text in rules:
    data += struct.pack("<ii", mode, field) + s(text)
open(sys.argv[1], "wb").write(data)
PY
if cmp "$work/expected.wrf" "$work/Filter.wrf"; then
  echo "Filter.wrf: $(stat -c %s "$work/Filter.wrf") bytes, identical"
else
  echo "FAIL: Filter.wrf differs from the reference writer"
  exit 1
fi
