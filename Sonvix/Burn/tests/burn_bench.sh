#!/usr/bin/env bash
# Benchmark, run on demand: a 2 GB tree burned by the real Sonvix2.exe (driven by real input,
# burn_bench.exe) to a virtual DVD drive of the disc library, and written as an ".iso" image,
# each next to `xorriso -as mkisofs -J` of the same tree. Whole processes in alternating
# pairs (scripts/bench/pairs.py); every command ends with the flush of its file to the disk.
# The program's side includes its start and close and the clicks that set the job up.
# It runs in a prefix of its own whose windows Wine does not hand to a window manager (see
# below; SV_BENCH_WM_WAITS=1 runs in the test prefix, with Wine's waits for a manager).
#   SV_BUILD=<build> burn_bench.sh [work folder = $SV_BUILD/burn-bench] [pairs = 3] [disc|image|both]
# Figures: seconds, and MiB/s of the image (1 MiB = 1,048,576 bytes). The tree is deleted
# afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
source "$root/scripts/env.sh"
work=${1:-$SV_BUILD/burn-bench}
pairs=${2:-3}
part=${3:-both}
rm -rf "$work"
mkdir -p "$work/src/Baum/klein" "$work/dvd" "$work/out"
source "$root/scripts/xvfb.sh"
trap 'rm -rf "$work"; [ -n "${SV_XVFB_PID:-}" ] && kill "$SV_XVFB_PID" 2>/dev/null; true' EXIT
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# 2 GB: 19 files of 100 MiB, 1 of 80 MiB, 2000 files of 8 KiB in 20 folders.
tree=$work/src/Baum
for i in $(seq -w 1 19); do head -c 104857600 /dev/urandom > "$tree/daten$i.bin"; done
head -c 83886080 /dev/urandom > "$tree/rest.bin"
for d in $(seq 1 20); do
  mkdir -p "$tree/klein/ordner$d"
  for f in $(seq 1 100); do head -c 8192 /dev/urandom > "$tree/klein/ordner$d/datei$f.dat"; done
done
sync
echo "tree: $(du -sb "$tree" | cut -f1) bytes"

{
  printf '[Optavo]\r\nDrives=1\r\n'
  printf '[Drive0]\r\nAddress=1,0,0,0\r\nVendor=OPTAVO\r\nProduct=DVD-BENCH\r\nDeviceName=F\r\n'
  printf 'MediumType=5\r\nWriteModes=1,1,1,1\r\nWriteSpeeds=22160\r\nOutputFolder=%s\r\n' "$(winpath "$work/dvd")"
} > "$work/drives.ini"
export OPTAVO_CONFIG=$(winpath "$work/drives.ini") SV_BURN_WORK=$(winpath "$work")
# A prefix of its own (made on first use): its windows are not handed to a window manager.
# The desktop here (Xvfb) has none, and Wine waits up to 2 s for the manager's answer each
# time a managed window is hidden: the file chooser, the progress dialog and the main
# window, 6 s of every run, which no user with a desktop waits (notepad waits the same).
# SV_BENCH_WM_WAITS=1 keeps the test prefix and those waits.
if [ -z "${SV_BENCH_WM_WAITS:-}" ]; then
  export WINEPREFIX=$SV_BUILD/wineprefix-bench
  echo "prefix $WINEPREFIX: windows not managed (no window-manager waits)"
fi
"$root/scripts/wine-prefix.sh"
wineserver -p 2>/dev/null || true
if [ -z "${SV_BENCH_WM_WAITS:-}" ]; then
  wine_tool reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
fi

bench="'$root/scripts/wine-run.sh' '$SV_BUILD/bin/burn_bench.exe' --gtest_brief=1"
peer="xorriso -as mkisofs -quiet -J -V MyDisc -o '$work/b.iso' '$tree' 2>/dev/null && sync '$work/b.iso'"
clean="rm -f '$work/dvd/disc.iso' '$work/out/a.iso' '$work/b.iso'; sync"

# One job first: it must work, and its disc gives the byte count.
eval "$clean"
SV_BENCH_WRITER=DVD-BENCH bash -c "$bench" | grep -E 'start:|set-up:|job:|close:|FAILED|Failure' || true
[ -s "$work/dvd/disc.iso" ] || { echo "the burn job wrote no disc"; exit 1; }
xorriso -indev "$work/dvd/disc.iso" -find / -type f 2>/dev/null | wc -l | xargs echo "files on the disc:"
image=$(stat -c %s "$work/dvd/disc.iso")
echo "image: $image bytes ($(python3 -c "print(f'{$image/1048576:.0f}')") MiB)"

if [ "$part" != image ]; then
  echo "== burned to the virtual DVD drive, against xorriso"
  SV_BENCH_WRITER=DVD-BENCH python3 "$root/scripts/bench/pairs.py" -n "$pairs" --before "$clean" \
    "Sonvix2 burn" "$bench >/dev/null && sync '$work/dvd/disc.iso'" \
    "xorriso -as mkisofs -J" "$peer"
fi
if [ "$part" != disc ]; then
  echo "== written as an image, against xorriso"
  SV_BENCH_IMAGE="$(winpath "$work/out/a.iso")" python3 "$root/scripts/bench/pairs.py" -n "$pairs" --before "$clean" \
    "Sonvix2 image" "$bench >/dev/null && sync '$work/out/a.iso'" \
    "xorriso -as mkisofs -J" "$peer"
fi
echo "(rate = image bytes / wall time; a wall-time ratio below 1 means the program is faster)"
