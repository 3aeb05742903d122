#!/usr/bin/env bash
# The copy page in the real Sonvix2.exe against the disc library's virtual drives: makes a data
# disc (xorriso) and a two-track audio disc (sox) as drives' disc files, runs
# copy_program_tests (real input), then compares the copies with the sources (cmp), reads the
# data copy with xorriso and the audio copy with sox. A full disk is a 1 MB tmpfs mapped as a
# Wine drive; a copy of the program's folder with an engine that lacks one export serves the
# second program start.
set -u
export SV_BUILD=${SV_BINARY_DIR:?}
source "${SV_SOURCE_DIR:?}/scripts/env.sh"
[ -f "$WINEPREFIX/system.reg" ] || "$SV_ROOT/scripts/wine-prefix.sh" >&2
work="$SV_BINARY_DIR/copy-program"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
winpath() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }
full=""
letter=""
cleanup() {
  [ -n "$letter" ] && rm -f "$WINEPREFIX/dosdevices/$letter:"
  [ -n "$full" ] && mountpoint -q "$full" && umount "$full"
}
trap cleanup EXIT
# A run that was stopped may have left its full disk mounted.
mountpoint -q "$work/full" 2>/dev/null && umount "$work/full"
rm -rf "$work"
mkdir -p "$work"/{tree,ref_data,ref_audio,img,log,full,slow,crippled}
cd "$work"
head -c 700001 /dev/urandom > tree/daten.bin
printf 'Hallo Kopie\n' > tree/liesmich.txt
xorriso -as mkisofs -quiet -V KOPIETEST -J -o ref_data/disc.iso tree 2>/dev/null
sox -n -r 44100 -c 2 -b 16 -e signed -L -t raw log/t1.raw synth 1.6 sine 440 vol 0.3
sox -n -r 44100 -c 2 -b 16 -e signed -L -t raw log/t2.raw synth 2.0 sine 660 vol 0.3
cat log/t1.raw log/t2.raw > ref_audio/disc.bin
printf 'FILE "disc.bin" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    INDEX 01 00:01:45\r\n' \
  > ref_audio/disc.cue
# the blocks the written discs' tables of contents name
blocks() { echo $(( ($(stat -c %s "$1") + $2 - 1) / $2 )); }
data_blocks=$(blocks ref_data/disc.iso 2048)
audio_blocks=$(blocks ref_audio/disc.bin 2352)
# drives: <n> <product> <type> <status> <erasable> <present>; the written ones hold a disc
used() {  # <product> <status>
  case "$2:$1" in 0:*) echo 0 ;; *:SRC-AUDIO) echo "$audio_blocks" ;; *:EMPTY-SRC) echo 500 ;; *) echo "$data_blocks" ;; esac
}
drive() {
  local letters=DEFGHIJKLMNO
  mkdir -p "discs/$2"
  printf '[Drive%s]\r\nAddress=1,0,%s,0\r\nVendor=OPTAVO\r\nProduct=%s\r\nDeviceName=%s\r\n' "$1" "$1" "$2" "${letters:$1:1}"
  printf 'MediumType=%s\r\nMediumStatus=%s\r\nErasable=%s\r\nMediumPresent=%s\r\nUsedBlocks=%s\r\nOutputFolder=%s\r\n' \
    "$3" "$4" "$5" "$6" "$(used "$2" "$4")" "$(winpath "discs/$2")"
  [ $# -ge 7 ] && printf '%s\r\n' "$7"
  return 0
}
{
  printf '[Optavo]\r\nDrives=12\r\nCallLog=%s\r\n[CopyEngine]\r\nLog=%s\r\n' "$(winpath log/calls.log)" "$(winpath log/engine.log)"
  drive 0 SRC-DATA 2 2 0 1
  drive 1 SRC-AUDIO 2 2 0 1
  drive 2 BLANK-RW 3 0 1 1
  drive 3 NO-DISC 0 0 0 0
  drive 4 SAME-RW 3 2 1 1
  drive 5 BLANK-CDR 2 0 0 1
  drive 6 IMG-CDR 2 0 0 1
  drive 7 SLOW-SRC 2 2 0 1 ReadDelay=60000
  drive 8 SLOW-CDR 2 0 0 1 WriteDelay=60000
  drive 9 EMPTY-SRC 2 2 0 1  # complete, 500 blocks, and its sectors give nothing
  drive 10 BLANK-DVD 8 0 1 1
  drive 11 GHOST 2 2 0 1  # the last drive: left out of the count while the program runs
} > drives.ini
for d in SRC-DATA SAME-RW SLOW-SRC GHOST; do cp ref_data/disc.iso "discs/$d/"; done
cp ref_audio/disc.* discs/SRC-AUDIO/
: > discs/EMPTY-SRC/disc.iso
printf 'alt\n' > img/gesperrt.xmd
mkdir img/gesperrt.xmf
# an image the user has: the audio disc
cp ref_audio/disc.bin img/vorhanden.xmd
sed 's/disc\.bin/vorhanden.xmd/' ref_audio/disc.cue > img/vorhanden.xmf
cp img/vorhanden.xmd img/vorhanden.xmf log/
# a file for the burn page's slow write
head -c 2097152 /dev/urandom > slow/langsam.bin

# ---- a full disk: a 1 MB tmpfs as a Wine drive with a 500 KB image on it -------------------
full="$work/full"
mount -t tmpfs -o size=1m tmpfs "$full" || { echo "cannot mount a tmpfs (needs root)"; exit 1; }
head -c 512000 /dev/urandom > "$full/alt.xmd"
cp "$full/alt.xmd" log/alt.xmd
for l in p q r s t u v w x y; do
  [ -e "$WINEPREFIX/dosdevices/$l:" ] || { letter=$l; break; }
done
[ -n "$letter" ] || { echo "no free drive letter"; exit 1; }
ln -s "$full" "$WINEPREFIX/dosdevices/$letter:"

# ---- the program's folder again, with an engine that lacks "GetImageInfoList" --------------
for f in "$SV_BIN_DIR"/*.exe "$SV_BIN_DIR"/*.dll "$SV_BIN_DIR"/*.ax; do ln -s "$f" crippled/; done
# (the program itself copied: Wine takes a linked program's folder from the link's target)
rm crippled/CopyEngine.dll crippled/Sonvix2.exe
cp "$SV_BIN_DIR/Sonvix2.exe" crippled/
python3 - "$SV_BIN_DIR/CopyEngine.dll" crippled/CopyEngine.dll <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
name = b'GetImageInfoList\0'
assert name in data
open(sys.argv[2], 'wb').write(data.replace(name, b'GetImageInfoLisX\0'))
PY

export OPTAVO_CONFIG=$(winpath drives.ini)
export SV_COPY_WORK=$(winpath .)
export SV_COPY_ENGINE_LOG=$(winpath log/engine.log)
export SV_COPY_FULL="${letter^^}:\\"
export SV_COPY_CRIPPLED=$(winpath crippled/Sonvix2.exe)
export SV_BURN_WORK=$SV_COPY_WORK
export SV_BURN_CALLS=$(winpath log/calls.log)
"$SV_SOURCE_DIR/scripts/wine-run.sh" "$SV_BIN_DIR/copy_program_tests.exe" --gtest_brief=1 || fail "program test"

tracks() { grep -o 'TRACK [0-9]* [A-Z0-9/]*' "$1"; }
for d in BLANK-RW SAME-RW; do
  cmp ref_data/disc.iso "discs/$d/disc.iso" || fail "$d/disc.iso differs from the source"
  xorriso -indev "discs/$d/disc.iso" -osirrox on -extract /liesmich.txt "log/x_$d.txt" >/dev/null 2>&1
  cmp tree/liesmich.txt "log/x_$d.txt" || fail "xorriso reads another file from $d"
done
cmp ref_data/disc.iso img/daten.xmd || fail "daten.xmd is not the disc's sectors"
[ "$(tracks img/daten.xmf)" = "TRACK 01 MODE1/2048" ] || fail "daten.xmf: $(cat img/daten.xmf)"
for f in disc.bin disc.cue; do cmp "ref_audio/$f" "discs/BLANK-CDR/$f" || fail "BLANK-CDR/$f differs"; done
cmp ref_audio/disc.bin img/audio.xmd || fail "audio.xmd is not the disc's sectors"
[ "$(tracks img/audio.xmf)" = "$(tracks ref_audio/disc.cue)" ] || fail "audio.xmf lists other tracks"
secs=$(sox -t raw -r 44100 -c 2 -b 16 -e signed -L discs/BLANK-CDR/disc.bin -n stat 2>&1 | awk '/Length/ {print $3}')
[ "$secs" = 3.600000 ] || fail "sox reads $secs s from the audio copy"
[ -z "$(ls discs/NO-DISC)" ] || fail "the drive without disc was written"
# the DVD+RW took the data disc only
[ "$(ls discs/BLANK-DVD)" = disc.iso ] || fail "the DVD+RW holds: $(ls discs/BLANK-DVD)"
cmp ref_data/disc.iso discs/BLANK-DVD/disc.iso || fail "BLANK-DVD/disc.iso differs from the source"
[ ! -e img/leer.xmd ] || fail "an image was read from the unreadable disc"
[ ! -e img/keins.xmd ] || fail "an image was read from the drive without disc"
# the existing image written without a source
cmp ref_audio/disc.bin discs/IMG-CDR/disc.bin || fail "IMG-CDR/disc.bin is not the image"
[ "$(tracks discs/IMG-CDR/disc.cue)" = "$(tracks ref_audio/disc.cue)" ] || fail "IMG-CDR lists other tracks"
# cancelled runs, the full disk: the user's files kept, nothing left behind
for f in vorhanden.xmd vorhanden.xmf; do cmp "log/$f" "img/$f" || fail "img/$f was changed"; done
[ -z "$(ls img | grep -v '\.xm[df]$')" ] || fail "left behind in img: $(ls img)"
[ -z "$(ls discs/SLOW-CDR)" ] || fail "a cancelled write left $(ls discs/SLOW-CDR)"
[ "$(ls "$full")" = alt.xmd ] || fail "the full disk holds $(ls "$full")"
cmp log/alt.xmd "$full/alt.xmd" || fail "the image on the full disk was changed"
if [ "$failures" -ne 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "all checks passed"
