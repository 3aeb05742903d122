#!/usr/bin/env bash
# The dates of an ISO image written through the disc library wrapper: each file's recording
# date in its directory record (ISO 9660, years since 1900, GMT) is its last write time,
# read back from the image's root directory.
#   optavo_iso_dates.sh <OptavoIsoTool.exe>
set -euo pipefail
tool=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/optavo-dates.XXXXXX")
trap 'rm -rf "$work"' EXIT
winpath() { printf 'Z:%s' "${1//\//\\}"; }
mkdir -p "$work/src"
printf 'alt' >"$work/src/alt.txt"
printf 'neu' >"$work/src/neu.txt"
TZ=UTC touch -d '1999-12-31 23:30:58' "$work/src/alt.txt"
TZ=UTC touch -d '2031-06-15 12:04:02' "$work/src/neu.txt"
"$root/scripts/wine-run.sh" "$tool" "$(winpath "$work/src")" "$(winpath "$work/out.iso")" DATUM
python3 - "$work/out.iso" <<'PY'
import struct, sys
iso = open(sys.argv[1], 'rb').read()
pvd = iso[16 * 2048:17 * 2048]
lba, size = struct.unpack_from('<I', pvd, 156 + 2)[0], struct.unpack_from('<I', pvd, 156 + 10)[0]
d, pos, dates = iso[lba * 2048:lba * 2048 + size], 0, {}
while pos < len(d):
    n = d[pos]
    if n == 0:
        pos = (pos // 2048 + 1) * 2048
        continue
    name = d[pos + 33:pos + 33 + d[pos + 32]].decode('ascii', 'replace')
    y, mo, da, h, mi, s, tz = d[pos + 18:pos + 25]
    dates[name] = '%04d-%02d-%02d %02d:%02d:%02d %+d' % (1900 + y, mo, da, h, mi, s, tz)
    pos += n
want = {'ALT.TXT;1': '1999-12-31 23:30:58 +0', 'NEU.TXT;1': '2031-06-15 12:04:02 +0'}
bad = ['%s: %s, not %s' % (k, dates.get(k), v) for k, v in want.items() if dates.get(k) != v]
print('\n'.join('FAIL: ' + b for b in bad) or 'ok: the files\' dates in the image are their last write times')
sys.exit(1 if bad else 0)
PY
