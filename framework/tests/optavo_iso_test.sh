#!/usr/bin/env bash
# ISO image of a generated tree, written through the disc library wrapper, checked with
# isoinfo and xorriso: volume id, byte-equal extraction, Joliet names.
#   optavo_iso_test.sh <OptavoIsoTool.exe>
set -euo pipefail
tool=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/optavo-iso.XXXXXX")
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
winpath() { printf 'Z:%s' "${1//\//\\}"; }

src=$work/src
mkdir -p "$src"
printf 'Grüße aus Köln\n' > "$src/Grüße aus Köln.txt"
mkdir -p "$src/Ärger/Öfen"
printf 'süß' > "$src/Ärger/Öfen/Süßes.dat"
d=$src
for i in 1 2 3 4 5 6 7 8 9; do d="$d/Ebene $i"; mkdir "$d"; done
printf 'ganz unten\n' > "$d/tief.txt"
: > "$src/leer.bin"
head -c 20971520 /dev/urandom > "$src/groß.bin"
mkdir "$src/Leerer Ordner"
printf 'a' > "$src/Langer Name mit Leerzeichen und Ümläuten, genau so.txt"
printf 'b' > "$src/name.mit.punkten.tar.gz"

iso=$work/out.iso
"$root/scripts/wine-run.sh" "$tool" "$(winpath "$src")" "$(winpath "$iso")" "SONVIX_TEST"

fail() { echo "FAIL: $*" >&2; exit 1; }
info=$(isoinfo -d -i "$iso")
grep -qx 'Volume id: SONVIX_TEST' <<<"$info" || fail "volume id: $info"
grep -qx 'Application id: Optavo' <<<"$info" || fail "application id"
grep -q 'Joliet with UCS level 3 found' <<<"$info" || fail "no Joliet tree"

# The Joliet tree lists every path of the source, names intact.
expected=$(cd "$src" && find . -mindepth 1 | sed 's/^\.//' | LC_ALL=C sort)
listed=$(isoinfo -J -j iso8859-1 -f -i "$iso" | iconv -f ISO-8859-1 -t UTF-8 | sed 's/;1$//' | LC_ALL=C sort)
[ "$expected" = "$listed" ] || { diff <(echo "$expected") <(echo "$listed") >&2; fail "Joliet names differ"; }

# Extracted through the Joliet tree, the files equal the source byte for byte.
xorriso -osirrox on -joliet on -indev "$iso" -extract / "$work/x" >/dev/null 2>&1 || fail "xorriso extract"
chmod -R u+w "$work/x"
diff -r "$src" "$work/x" || fail "extracted tree differs"

# The primary tree (d-characters only) holds the 20 MB file too.
isoinfo -i "$iso" -x '/GRO_.BIN;1' | cmp - "$src/groß.bin" || fail "primary tree"

# A write error (a disk that is full) ends with the system's error and its message, and leaves
# nothing on the disk: the image is written under a name of its own and renamed when complete.
full="$work/full"
mkdir "$full"
mount -t tmpfs -o size=1m tmpfs "$full" || fail "cannot mount a tmpfs for the full disk (needs root)"
trap 'umount "$full" 2>/dev/null; chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
if out=$("$root/scripts/wine-run.sh" "$tool" "$(winpath "$src")" "$(winpath "$full/full.iso")" VOLL); then
  fail "writing to a full disk reported success"
fi
grep -q 'result 0x80070070' <<<"$out" || fail "full disk: $out"
grep -q '^\[2\] Meldung vom Betriebssystem: ' <<<"$out" || fail "no system message: $out"
# The system's text in words on the message's one line, without its own line end (the tool's
# lines end in CR LF).
message=$(grep -a '^\[2\] ' <<<"$out" | head -1)
LC_ALL=C grep -qaP '^\[2\] Meldung vom Betriebssystem: +[^\x00-\x1f]*[[:alpha:]][^\x00-\x1f]*[^\x00-\x1f ]\r?$' <<<"$message" ||
  fail "the system message carries control characters: $(od -c <<<"$message" | tail -4)"
[ -z "$(ls -A "$full")" ] || fail "a full disk keeps a partial image: $(ls -A "$full")"
echo "ok"
