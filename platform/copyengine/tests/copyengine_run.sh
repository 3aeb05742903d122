#!/usr/bin/env bash
# Makes a data disc (xorriso) and a two-track audio disc (sox) as the disc files of virtual
# drives, runs the engine tests on them, then checks what the engine wrote: the copies'
# disc files and the images equal the sources (cmp), the sheets list the same tracks, the
# data copy reads with xorriso and the audio copy with sox.
#   copyengine_run.sh <copyengine_tests.exe>
set -euo pipefail
exe=$1
source "$SV_SOURCE_DIR/scripts/env.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/sv-copyengine.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"/{tree,ref_data,ref_audio,d0,d1,d2,d3,d4,d5,d6,d7,d8,d9,img}
head -c 700001 /dev/urandom >"$work/tree/daten.bin"
printf 'Hallo Kopie\n' >"$work/tree/liesmich.txt"
xorriso -as mkisofs -quiet -V KOPIETEST -J -o "$work/ref_data/disc.iso" "$work/tree" 2>/dev/null
# two tracks of CD audio, 120 and 150 sectors
sox -n -r 44100 -c 2 -b 16 -e signed -L -t raw "$work/t1.raw" synth 1.6 sine 440 vol 0.3
sox -n -r 44100 -c 2 -b 16 -e signed -L -t raw "$work/t2.raw" synth 2.0 sine 660 vol 0.3
cat "$work/t1.raw" "$work/t2.raw" >"$work/ref_audio/disc.bin"
printf 'FILE "disc.bin" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    INDEX 01 00:01:45\r\n' \
  >"$work/ref_audio/disc.cue"
cp "$work/ref_data/disc.iso" "$work/d0/"
cp "$work/ref_audio/"* "$work/d1/"
cp "$work/ref_data/disc.iso" "$work/d4/"
: >"$work/d6/disc.iso"   # a disc whose sectors cannot be read
# discs whose sectors end one block before their tables of contents do
head -c -2048 "$work/ref_data/disc.iso" >"$work/d8/disc.iso"
head -c -2352 "$work/ref_audio/disc.bin" >"$work/d9/disc.bin"
cp "$work/ref_audio/disc.cue" "$work/d9/"
# the blocks the written discs' tables of contents name
blocks() { echo $(( ($(stat -c %s "$1") + $2 - 1) / $2 )); }
data_blocks=$(blocks "$work/ref_data/disc.iso" 2048)
audio_blocks=$(blocks "$work/ref_audio/disc.bin" 2352)
w() { winepath -w "$1" 2>/dev/null; }
drive() {  # index letter target type status erasable present used-blocks
  cat <<INI
[Drive$1]
Address=1,0,$3,0
DeviceName=$2:
MediumType=$4
MediumStatus=$5
Erasable=$6
MediumPresent=$7
UsedBlocks=${8:-0}
OutputFolder=$(w "$work/d$1")
INI
}
{
  printf '[Optavo]\nDrives=10\n[CopyEngine]\nLog=%s\n' "$(w "$work/engine.log")"
  drive 0 D 0 2 2 0 1 "$data_blocks"   # data CD-R, written
  drive 1 E 1 2 2 0 1 "$audio_blocks"  # audio CD-R, written
  drive 2 F 2 3 0 1 1    # blank CD-RW
  drive 3 G 3 0 0 0 0    # no disc
  drive 4 H 4 3 2 1 1 "$data_blocks"   # written CD-RW with the data disc
  drive 5 I 5 2 0 0 1    # blank CD-R
  drive 6 J 6 2 2 0 1 500  # written CD-R whose 500 blocks give nothing
  drive 7 K 7 8 0 1 1    # blank DVD+RW
  drive 8 L 10 2 2 0 1 "$data_blocks"   # data CD-R one block short
  drive 9 M 11 2 2 0 1 "$audio_blocks"  # audio CD-R one block short
} >"$work/Optavo.ini"
export OPTAVO_CONFIG=$(w "$work/Optavo.ini")
export SV_CE_WORK=$(w "$work")
"$SV_SOURCE_DIR/scripts/wine-run.sh" "$exe" --gtest_brief=1

fail() { echo "FAIL: $*"; exit 1; }
tracks() { grep -o 'TRACK [0-9]* [A-Z0-9/]*' "$1"; }
# data: other drive (F) and the same drive (H, erased first)
for d in d2 d4; do
  cmp "$work/ref_data/disc.iso" "$work/$d/disc.iso" || fail "$d/disc.iso differs from the source"
  [ "$(ls "$work/$d")" = disc.iso ] || fail "$d holds $(ls "$work/$d")"
  xorriso -indev "$work/$d/disc.iso" -osirrox on -extract /liesmich.txt "$work/x_$d.txt" 2>/dev/null >/dev/null
  cmp "$work/tree/liesmich.txt" "$work/x_$d.txt" || fail "xorriso reads another file from $d"
done
cmp "$work/ref_data/disc.iso" "$work/img/data.xmd" || fail "data.xmd is not the disc's sectors"
cmp "$work/ref_data/disc.iso" "$work/img/same.xmd" || fail "same.xmd is not the disc's sectors"
[ "$(tracks "$work/img/data.xmf")" = "TRACK 01 MODE1/2048" ] || fail "data.xmf: $(cat "$work/img/data.xmf")"
grep -q '^FILE "data.xmd" BINARY' "$work/img/data.xmf" || fail "data.xmf names another file"
# audio: other drive (I)
cmp "$work/ref_audio/disc.bin" "$work/d5/disc.bin" || fail "d5/disc.bin differs"
cmp "$work/ref_audio/disc.cue" "$work/d5/disc.cue" || fail "d5/disc.cue differs"
cmp "$work/ref_audio/disc.bin" "$work/img/audio.xmd" || fail "audio.xmd is not the disc's sectors"
[ "$(tracks "$work/img/audio.xmf")" = "$(tracks "$work/ref_audio/disc.cue")" ] || fail "audio.xmf lists other tracks"
grep -q '^FILE "audio.xmd" BINARY' "$work/img/audio.xmf" || fail "audio.xmf names another file"
secs=$(sox -t raw -r 44100 -c 2 -b 16 -e signed -L "$work/d5/disc.bin" -n stat 2>&1 | awk '/Length/ {print $3}')
[ "$secs" = 3.600000 ] || fail "sox reads $secs s from the audio copy"
# nothing written from the empty drive
[ ! -e "$work/img/none.xmd" ] || fail "an image was written from a drive without disc"
[ -z "$(ls "$work/d3")" ] || fail "d3 was written"
[ ! -e "$work/img/empty.xmd" ] || fail "an image was written from the unreadable disc"
[ -z "$(ls "$work/img" | grep short_)" ] || fail "an image was left from a disc one block short: $(ls "$work/img")"
[ -z "$(ls "$work/d7")" ] || fail "the DVD+RW was written: $(ls "$work/d7")"
[ "$(grep -c "^loaded" "$work/engine.log")" = "$(grep -c "^unloaded" "$work/engine.log")" ] || fail "the engine was not unloaded after each load"
# A write the system takes only in part: a file size limit 1 KiB below the data disc's size
# (inside the image's last chunk), its signal ignored, so the last write returns short. The
# read fails and leaves no image.
limit=$(( $(stat -c %s "$work/ref_data/disc.iso") / 1024 - 1 ))
(trap '' XFSZ; ulimit -f $limit; SV_CE_SHORT_WRITE=1 "$SV_SOURCE_DIR/scripts/wine-run.sh" "$exe" --gtest_brief=1 \
  --gtest_filter=Engine.AShortWriteFailsTheImage) || fail "a short write of the image went unnoticed"
echo "ok: data and audio copies equal their sources"
