#!/usr/bin/env bash
# The burn and erase pages in the real Sonvix2.exe against the disc library's virtual drives:
# makes the files (sox, lame, python), the drives' INI file and a full disk (a 1 MB tmpfs
# mapped as a Wine drive), runs burn_program_tests (real input), then reads what was written:
# the image and the data discs with xorriso (extracted and compared with diff -r) and
# isoinfo, the audio discs' tracks (at their CUE sheet's INDEX 01) with sox against the
# sources' CD audio.
set -u
export SV_BUILD=${SV_BINARY_DIR:?}
source "${SV_SOURCE_DIR:?}/scripts/env.sh"
[ -f "$WINEPREFIX/system.reg" ] || "$SV_ROOT/scripts/wine-prefix.sh" >&2
here=$(cd "$(dirname "$0")" && pwd)
work="$SV_BINARY_DIR/burn-program"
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
mkdir -p "$work"/{audio3,audio1,wma,many,data,big,slow,out,log,discs,full,deep,fast2mb,size3}
cd "$work"

# ---- the files ---------------------------------------------------------------------------
# Tracks: CD audio (not a whole number of sectors long), 22.05 kHz mono, an MP3, 48 kHz 24-bit.
sox -q -n -r 44100 -c 2 -b 16 "audio3/01 Sinus.wav" synth 2.3 sine 440 sine 550 vol 0.5
sox -q -n -r 22050 -c 1 -b 16 "audio3/02 Mono 22k.wav" synth 1.7 sine 660 vol 0.5
sox -q -n -r 44100 -c 2 -b 16 log/lied.wav synth 2 sine 330 sine 990 vol 0.5
lame --quiet -b 192 log/lied.wav "audio3/03 Lied.mp3"
sox -q -n -r 48000 -c 2 -b 24 "audio1/Hochauflösend.wav" synth 1.9 sine 1000 sine 1200 vol 0.5
sox -q -n -r 44100 -c 2 -b 16 wma/kurz.wav synth 1 sine 500 vol 0.5
head -c 30000 /dev/urandom > wma/lied.wma
python3 - <<'PY'
import struct
# 100 tracks of a tenth of a second each.
for i in range(100):
    frames = 4410
    data = struct.pack("<h", 0) * (frames * 2)
    hdr = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 2, 44100, 176400, 4, 16)
    open("many/t%03d.wav" % i, "wb").write(hdr + b"data" + struct.pack("<I", len(data)) + data)
# A tree of 200 files on 3 levels, with umlauts in the names (deterministic contents).
import os, random
rnd = random.Random(58)
n = 0
for a in ["Übersicht", "Größen", "Maße"]:
    for b in ["Äpfel", "Öl", "Süß"]:
        os.makedirs("data/Baum/%s/%s" % (a, b), exist_ok=True)
for i in range(200):
    a = ["Übersicht", "Größen", "Maße"][i % 3]
    b = ["Äpfel", "Öl", "Süß"][(i // 3) % 3]
    where = ["data/Baum", "data/Baum/" + a, "data/Baum/%s/%s" % (a, b)][i % 3]
    with open("%s/Datei %03d grün.bin" % (where, i), "wb") as f:
        f.write(bytes(rnd.getrandbits(8) for _ in range(4096 + rnd.randrange(4096))))
PY
# Ten folder levels, a file at the bottom and one on the way.
mkdir -p "deep/Stufe1/Stufe2/Stufe3/Stufe4/Stufe5/Stufe6/Stufe7/Stufe8/Stufe9/Stufe10"
printf 'ganz unten\n' > "deep/Stufe1/Stufe2/Stufe3/Stufe4/Stufe5/Stufe6/Stufe7/Stufe8/Stufe9/Stufe10/unten.txt"
printf 'mittendrin\n' > "deep/Stufe1/Stufe2/Stufe3/Stufe4/mitte.txt"
# 2.1 MB: more than a disc of 1000 free blocks takes.
head -c 2100000 /dev/urandom > fast2mb/zwei.bin
# 3,100,042 bytes: 2.96 MiB, shown as 3 MB.
head -c 3100042 /dev/urandom > size3/drei.bin
truncate -s 900M big/gross.bin
head -c 8388608 /dev/urandom > slow/langsam.bin
tree_bytes=$(find data -type f -printf '%s\n' | awk '{s += $1} END {print s}')
kurz_bytes=$(( $(stat -c %s wma/kurz.wav) - 44 ))

# ---- a full disk: a 1 MB tmpfs as a Wine drive, with an image on it ------------------------
full="$work/full"
mount -t tmpfs -o size=1m tmpfs "$full" || { echo "cannot mount a tmpfs (needs root)"; exit 1; }
head -c 204800 /dev/urandom > "$full/alt.iso"
for l in p q r s t u v w x y; do
  [ -e "$WINEPREFIX/dosdevices/$l:" ] || { letter=$l; break; }
done
[ -n "$letter" ] || { echo "no free drive letter"; exit 1; }
ln -s "$full" "$WINEPREFIX/dosdevices/$letter:"

# ---- the drives ----------------------------------------------------------------------------
drive() {  # drive <n> <product> <medium type> <write modes> <write speeds> [extra line]
  local letters=FGHIJKLMNOPQ
  printf '[Drive%s]\r\nAddress=1,0,%s,0\r\nVendor=OPTAVO\r\nProduct=%s\r\nDeviceName=%s\r\n' "$1" "$1" "$2" "${letters:$1:1}"
  printf 'MediumType=%s\r\nWriteModes=%s\r\nWriteSpeeds=%s\r\nOutputFolder=%s\r\n' "$3" "$4" "$5" "$(winpath "discs/$2")"
  [ $# -ge 6 ] && printf '%s\r\n' "$6"
  return 0
}
calls=$(winpath log/calls.log)
{
  printf '[Optavo]\r\nDrives=12\r\nCallLog=%s\r\n' "$calls"
  drive 0 CD-RAW 2 1,1,1,1 176,1411,7056,8467
  drive 1 CD-PQ 2 1,1,1,0 706,1411,7056
  drive 2 CD-SAO 2 1,1,0,0 706,1411,7056
  drive 3 CD-TAO 2 1,0,0,0 706,1411,7056
  drive 4 CD-ONE 2 1,1,1,1 706,1411,7056
  drive 5 CD-RW 3 1,1,1,1 706,1411,7056
  drive 6 DVD-RW 8 1,1,1,1 1385,3000,5540
  drive 7 CD-DATA 2 1,1,1,1 706,1411,7056
  drive 8 CD-SLOW 2 1,1,1,1 706,1411,7056 WriteDelay=10000
  drive 9 CD-DEEP 2 1,1,1,1 706,1411,7056
  drive 10 CD-SMALL 2 1,1,1,1 706,1411,7056 CapacityBlocks=1000
  drive 11 CD-R-VOLL 2 1,1,1,1 706,1411,7056 $'MediumStatus=2\r\nErasable=0\r\nUsedBlocks=16'
} > drives.ini
printf '[Optavo]\r\nDrives=0\r\nCallLog=%s\r\n' "$calls" > nodrives.ini

export OPTAVO_CONFIG=$(winpath drives.ini)
export SV_BURN_NO_DRIVES=$(winpath nodrives.ini)
export SV_BURN_WORK=$(winpath .)
export SV_BURN_CALLS=$calls
export SV_BURN_FULL="${letter^^}:\\"
export SV_BURN_TREE_BYTES=$tree_bytes
export SV_BURN_WMA_WAV_BYTES=$kurz_bytes
export SV_BURN_RW_OUT=$(winpath discs/CD-RW)
export SV_BURN_CDR_OUT=$(winpath discs/CD-R-VOLL)
export SV_BURN_SMALL_OUT=$(winpath discs/CD-SMALL)
# the written CD-R's disc
mkdir -p discs/CD-R-VOLL
head -c 32768 /dev/urandom > discs/CD-R-VOLL/disc.iso
cp discs/CD-R-VOLL/disc.iso log/cdr.iso
export SV_BURN_SLOW_OUT=$(winpath discs/CD-SLOW)
"$SV_SOURCE_DIR/scripts/wine-run.sh" "$SV_BIN_DIR/burn_program_tests.exe" --gtest_brief=1 || fail "program test"

# ---- what was written ----------------------------------------------------------------------
# Data: the image and the two data discs hold the tree; the volume name is the filtered name.
for iso in out/baum.iso discs/CD-DATA/disc.iso discs/DVD-RW/disc.iso; do
  [ -s "$iso" ] || { fail "$iso missing"; continue; }
  x="log/x-$(echo "$iso" | tr / _)"
  rm -rf "$x"; mkdir -p "$x"
  xorriso -osirrox on -indev "$iso" -extract / "$x" >log/xorriso.out 2>&1 || fail "xorriso $iso: $(tail -3 log/xorriso.out)"
  diff -r data/Baum "$x/Baum" >log/diff.out 2>&1 || fail "$iso differs from the tree: $(head -5 log/diff.out)"
  isoinfo -d -i "$iso" | grep -qx 'Volume id: Daten/DiskTest12' || fail "$iso volume id: $(isoinfo -d -i "$iso" | grep 'Volume id')"
  # (isoinfo prints the Joliet names in Latin-1)
  isoinfo -l -J -i "$iso" 2>/dev/null | iconv -f latin1 -t utf-8 | grep -q 'Datei 001 grün.bin' || fail "$iso Joliet names"
done

# Ten levels, on a disc and in an image: every file extracted as it was.
for iso in discs/CD-DEEP/disc.iso out/tief.iso; do
  [ -s "$iso" ] || { fail "$iso missing"; continue; }
  x="log/x-$(echo "$iso" | tr / _)"
  rm -rf "$x"; mkdir -p "$x"
  xorriso -osirrox on -indev "$iso" -extract / "$x" >log/xorriso.out 2>&1 || fail "xorriso $iso: $(tail -3 log/xorriso.out)"
  diff -r deep "$x" >log/diff.out 2>&1 || fail "$iso differs from the deep tree: $(head -5 log/diff.out)"
  isoinfo -f -J -i "$iso" 2>/dev/null | grep -q '/Stufe10/unten.txt' || fail "$iso: no Joliet path to the tenth level"
done
# Nothing written onto the small disc; the CD-R that cannot be erased keeps its disc.
[ -z "$(ls discs/CD-SMALL 2>/dev/null)" ] || fail "the small disc was written: $(ls discs/CD-SMALL)"
cmp log/cdr.iso discs/CD-R-VOLL/disc.iso || fail "the CD-R's disc was changed"

# Audio: each track at its INDEX 01 is the source as CD audio (exact for CD audio sources,
# the other rates within the difference of two resamplers); the pauses are silence.
python3 "$here/burn_audio_check.py" discs/CD-RAW "audio3/01 Sinus.wav" "audio3/02 Mono 22k.wav" "audio3/03 Lied.mp3" \
  --pregap 0 || fail "CD-RAW tracks"
python3 "$here/burn_audio_check.py" discs/CD-PQ "audio3/01 Sinus.wav" "audio3/02 Mono 22k.wav" "audio3/03 Lied.mp3" \
  --pregap 0 || fail "CD-PQ tracks"
python3 "$here/burn_audio_check.py" discs/CD-SAO "audio3/01 Sinus.wav" "audio3/02 Mono 22k.wav" "audio3/03 Lied.mp3" \
  --pregap 150 || fail "CD-SAO tracks"
python3 "$here/burn_audio_check.py" discs/CD-TAO "audio3/01 Sinus.wav" "audio3/02 Mono 22k.wav" "audio3/03 Lied.mp3" \
  --pregap 150 || fail "CD-TAO tracks"
python3 "$here/burn_audio_check.py" discs/CD-ONE "audio1/Hochauflösend.wav" --pregap 0 || fail "CD-ONE track"
for d in DVD-RW; do [ -e "discs/$d/disc.bin" ] && fail "$d: audio written on a DVD"; done

if [ "$failures" -ne 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "all checks passed"
