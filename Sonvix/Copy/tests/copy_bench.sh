#!/usr/bin/env bash
# Benchmark, run on demand: a 700 MB data disc and a 74-minute audio disc of the disc library's
# virtual drives copied by the real Sonvix2.exe (driven by real input, copy_bench.exe) into an
# image and onto a blank disc in another drive, each next to `cp` of the same bytes twice
# (the disc into the image, the image onto the disc). Whole processes in alternating pairs
# (scripts/bench/pairs.py); every command ends with the flush of its files to the disk. The
# program's side includes its start and close and the clicks that set the copy up; its copy
# phase alone (from the click on Start to the end of the engine's dialog) is printed too, with
# the processor time the program and the wineserver spent in it (copy_cpu.py): what the wall
# time holds beyond that was waiting. cp's time holds the flush of its files and the copy
# phase does not, so the phase is also compared with the flush after it added.
#   SV_BUILD=<build> copy_bench.sh [work folder = $SV_BUILD/copy-bench] [pairs = 3] [data|audio|both]
# Figures: seconds, and MiB/s of the disc (1 MiB = 1,048,576 bytes). The discs are deleted
# afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
source "$root/scripts/env.sh"
work=${1:-$SV_BUILD/copy-bench}
pairs=${2:-3}
part=${3:-both}
rm -rf "$work"
mkdir -p "$work"/{tree,discs/SRC-DATA,discs/SRC-AUDIO,discs/TARGET,img,cp,log}
source "$root/scripts/xvfb.sh"
sampler=
trap 'rm -rf "$work"; [ -n "$sampler" ] && kill $sampler 2>/dev/null; [ -n "${SV_XVFB_PID:-}" ] && kill "$SV_XVFB_PID" 2>/dev/null; true' EXIT
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# 700 MB of data (360,000 sectors of 2048 bytes) and 74 minutes of CD audio (333,000
# sectors of 2352 bytes) in ten tracks of 7:24.
head -c 736000000 /dev/urandom > "$work/tree/daten.bin"
xorriso -as mkisofs -quiet -V KOPIE -o "$work/discs/SRC-DATA/disc.iso" "$work/tree" 2>/dev/null
rm -rf "$work/tree"
head -c 783216000 /dev/urandom > "$work/discs/SRC-AUDIO/disc.bin"
{
  printf 'FILE "disc.bin" BINARY\r\n'
  for t in $(seq 0 9); do
    s=$((t * 444))
    printf '  TRACK %02d AUDIO\r\n    INDEX 01 %02d:%02d:00\r\n' $((t + 1)) $((s / 60)) $((s % 60))
  done
} > "$work/discs/SRC-AUDIO/disc.cue"
sync

drive() {  # drive <n> <product> <medium status>
  printf '[Drive%s]\r\nAddress=1,0,%s,0\r\nVendor=OPTAVO\r\nProduct=%s\r\nDeviceName=%s\r\n' "$1" "$1" "$2" "$(echo FGH | cut -c$(($1 + 1)))"
  printf 'MediumType=2\r\nMediumStatus=%s\r\nErasable=0\r\nUsedBlocks=%s\r\nOutputFolder=%s\r\n' "$3" $(( $3 ? 400000 : 0 )) \
    "$(winpath "$work/discs/$2")"
}
{
  printf '[Optavo]\r\nDrives=3\r\n[CopyEngine]\r\nLog=%s\r\n' "$(winpath "$work/log/engine.log")"
  drive 0 SRC-DATA 2
  drive 1 SRC-AUDIO 2
  drive 2 TARGET 0
} > "$work/drives.ini"
export OPTAVO_CONFIG=$(winpath "$work/drives.ini") SV_COPY_ENGINE_LOG=$(winpath "$work/log/engine.log")
export SV_BENCH_TARGET=TARGET
"$root/scripts/wine-prefix.sh"
wineserver -p 2>/dev/null || true
python3 "$root/Sonvix/Copy/tests/copy_cpu.py" sample "$work/log/cpu" "$(winpath "$SV_BUILD/bin/Sonvix2.exe")" &
sampler=$!

for kind in data audio; do
  [ "$part" = both ] || [ "$part" = "$kind" ] || continue
  if [ $kind = data ]; then
    src=SRC-DATA; files="disc.iso"
  else
    src=SRC-AUDIO; files="disc.bin disc.cue"
  fi
  first=${files%% *}
  bytes=$(stat -c %s "$work/discs/$src/$first")
  out=""; for f in $files; do out="$out '$work/discs/TARGET/$f'"; done
  clean="rm -f '$work/img/a.xmd' '$work/img/a.xmf' '$work/cp/'* $out; sync"
  bench="SV_BENCH_SOURCE=$src SV_BENCH_IMAGE='$(winpath "$work/img/a.xmd")' '$root/scripts/wine-run.sh' '$SV_BUILD/bin/copy_bench.exe' --gtest_brief=1 >> '$work/log/$kind.log' && /usr/bin/time -f 'flush: %e s' -a -o '$work/log/$kind.log' sync '$work/img/a.xmd' $out"
  peer="cp '$work/discs/$src/$first' '$work/cp/b.xmd' && cp '$work/cp/b.xmd' '$work/cp/$first' && sync '$work/cp/b.xmd' '$work/cp/$first'"

  # One copy first: it must work and be byte-equal.
  eval "$clean"
  bash -c "$bench"
  grep -E 'start:|set-up:|copy:|back:|close:|FAILED|Failure' "$work/log/$kind.log" || true
  cmp "$work/discs/$src/$first" "$work/discs/TARGET/$first" || { echo "the $kind copy differs from its source"; exit 1; }
  cmp "$work/discs/$src/$first" "$work/img/a.xmd" || { echo "the $kind image differs from its source"; exit 1; }
  : > "$work/log/$kind.log"
  echo "== $kind disc: $bytes bytes ($(python3 -c "print(f'{$bytes/1048576:.0f}')") MiB), against cp twice"
  python3 "$root/scripts/bench/pairs.py" -n "$pairs" --before "$clean" "Sonvix2 copy" "$bench" "cp twice" "$peer" \
    | tee "$work/log/$kind.pairs"
  python3 - "$bytes" "$work/log/$kind.log" "$work/log/$kind.pairs" <<'PY'
import re, statistics, sys
size = int(sys.argv[1]) / 1048576
log = open(sys.argv[2]).read()
copy = [float(x) for x in re.findall(r'copy: ([0-9.]+) s', log)]
flush = [float(x) for x in re.findall(r'flush: ([0-9.]+) s', log)]
cp = re.search(r'^cp twice\s+wall [0-9.]+/([0-9.]+) s', open(sys.argv[3]).read(), re.M)
if copy and cp:
    phase, peer = statistics.median(copy), float(cp.group(1))
    print("copy phase (Start to the dialog's end), median of %d: %.2f s = %.1f MiB/s; cp twice: %.2f s = %.1f MiB/s;"
          " rate ratio %.2f" % (len(copy), phase, size / phase, peer, size / peer, peer / phase))
    if flush:
        # cp's figure holds the flush of its two files to the disk; the copy phase does not
        total = statistics.median(c + f for c, f in zip(copy, flush))
        print("copy phase and the flush of the image and the disc after it, median: %.2f s = %.1f MiB/s;"
              " rate ratio %.2f beside cp twice with its flush" % (total, size / total, peer / total))
PY
  python3 "$root/Sonvix/Copy/tests/copy_cpu.py" report "$work/log/cpu" "$work/log/$kind.log"
  eval "$clean"
done
echo "(rate = disc bytes / wall time; a rate ratio above 1 means the program is faster)"
