#!/usr/bin/env bash
# Runs the layout dialog tests at another screen resolution: Wine takes the resolution from
# "LogPixels" under HKCU\Control Panel\Desktop when a process starts. A private copy of the
# build's prefix (files hard-linked, registry files copied) carries the value, so tests
# running at the same time keep 96 dots per inch.
# Usage: kwf_layout_dpi.sh <kwf_layout_gui_tests.exe> <dpi>
set -euo pipefail
exe=$1
dpi=$2
source "$SV_SOURCE_DIR/scripts/env.sh"
[ -f "$WINEPREFIX/system.reg" ] || "$SV_SOURCE_DIR/scripts/wine-prefix.sh" >&2
base=$WINEPREFIX
# Next to the build prefix, so hard links stay on one file system.
private=$(mktemp -d "$(dirname "$base")/dpi-prefix.XXXXXX")
cleanup() {
    WINEPREFIX=$private wineserver -k 2>/dev/null || true
    rm -rf "$private"
}
trap cleanup EXIT
# Hard links for the bulk; the registry files are copied because the private wineserver
# writes them back.
cp -al "$base/." "$private/" 2>/dev/null || { rm -rf "$private"; mkdir -p "$private"; cp -a "$base/." "$private/"; }
for f in system.reg user.reg userdef.reg; do
    [ -f "$base/$f" ] && { rm -f "$private/$f"; cp "$base/$f" "$private/$f"; }
done
hex=$(printf '%08x' "$dpi")
python3 - "$private/user.reg" "$hex" <<'PY'
import re, sys
path, hexval = sys.argv[1], sys.argv[2]
text = open(path, encoding='utf-8', errors='surrogateescape').read()
section = '[Control Panel\\\\Desktop]'
i = text.find(section)
if i < 0:
    text += '\n%s\n"LogPixels"=dword:%s\n' % (section, hexval)
else:
    j = text.find('\n[', i + 1)
    j = len(text) if j < 0 else j
    body = text[i:j]
    if '"LogPixels"=' in body:
        body = re.sub(r'"LogPixels"=dword:[0-9a-fA-F]+', '"LogPixels"=dword:' + hexval, body)
    else:
        nl = body.find('\n')
        body = body[:nl + 1] + '"LogPixels"=dword:%s\n' % hexval + body[nl + 1:]
    text = text[:i] + body + text[j:]
open(path, 'w', encoding='utf-8', errors='surrogateescape').write(text)
PY
export WINEPREFIX=$private
# A display is needed; the test run provides one (scripts/xvfb.sh).
out=$private.log
rc=0
SV_EXPECT_DPI=$dpi wine "$exe" --gtest_brief=1 >"$out" 2>&1 </dev/null || rc=$?
cat "$out"
rm -f "$out"
exit $rc
