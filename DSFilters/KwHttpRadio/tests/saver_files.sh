#!/usr/bin/env bash
# Records real MP3 and Ogg Vorbis files through the savers (fed in chunks as the reader
# does, with title changes) and checks the files with outside tools: the MP3 files are
# contiguous slices of the source's frames, the lead-in and run-on moved to frame
# boundaries, decode with mpg123 without a complaint and carry their ID3v1 tags; the Ogg
# files are the source's titles, pass ogginfo, carry their comments and decode with oggdec,
# also when split by time.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work="$SV_BINARY_DIR/KwHttpRadio_saver_files"
rm -rf "$work"
mkdir -p "$work"
cd "$work"
tool="$SV_BIN_DIR/KwHttpRadioRecord.exe"
winpath() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }
run() { "$SV_SOURCE_DIR/scripts/wine-run.sh" "$tool" "$@" | tr -d '\r'; }
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# A tone with noise, so that no two frames of the source are alike.
signal() { local f=$1 d=$2 seed=$3; shift 3
          ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=$f:duration=$d,volume=0.3" \
                 -f lavfi -i "anoisesrc=d=$d:a=0.05:seed=$seed" -filter_complex "[0][1]amix=inputs=2:normalize=0" "$@"; }

# ---- MP3, one file per title, 5 s lead-in and run-on at 128 kbit/s ----------------------
signal 440 30 3 -ar 44100 -ac 2 -b:a 128k -write_xing 0 -id3v2_version 0 src.mp3
mkdir mp3
titles='0:Artist One - Song A|45:Artist Two - Song B|85:Artist Three - Song C'
run mp3 "$(winpath src.mp3)" "$(winpath mp3)" lead=5 runon=5 chunk=4096 "titles=$titles" \
    "url=http://user:secret@radio.example:8000/live/stream.mp3?token=abc#frag" > mp3.log
python3 - "$work" <<'EOF' || fail=1
import os, sys
work = sys.argv[1]
src = open(os.path.join(work, 'src.mp3'), 'rb').read()
notes = [l.split(' ', 3) for l in open(os.path.join(work, 'mp3.log')).read().splitlines() if l.startswith('note ')]
closed = [(n[3], int(n[2])) for n in notes if n[1] == '1237']

def frame_length(b):
    """Length of the MPEG-1 layer III frame whose header is b (4 bytes), 0 when b is no header."""
    if len(b) < 4 or b[0] != 0xFF or (b[1] & 0xFE) != 0xFA:
        return 0
    rate = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0][b[2] >> 4]
    hz = [44100, 48000, 32000, 0][(b[2] >> 2) & 3]
    return 144 * rate * 1000 // hz + ((b[2] >> 1) & 1) if rate and hz else 0

# The source's frame boundaries (it starts with a frame and ends with one).
bounds = [0]
while bounds[-1] < len(src):
    n = frame_length(src[bounds[-1]:bounds[-1] + 4])
    if n == 0: print('source is not a run of frames at', bounds[-1]); sys.exit(1)
    bounds.append(bounds[-1] + n)
if bounds[-1] != len(src): print('source ends inside a frame'); sys.exit(1)
down = lambda p: max(b for b in bounds if b <= p)
up = lambda p: min(b for b in bounds if b >= p)

chunk, lead, runon = 4096, 5 * 16000, 5 * 16000
changes = [45, 85]
# The saver gets the whole frames each chunk completes. Title 0 starts once the lead-in buffer
# has filled; every later title with the lead-in that ends with the chunk carrying its change,
# from its first frame; each title's file ends after the run-on from the change, at the frame
# boundary nearest to its length.
first = next(i for i in range(1000) if down((i + 1) * chunk) > lead)
starts = [up(down((c + 1) * chunk) - lead) for c in [first] + changes]
def run_on_end(c):
    at, left = down(c * chunk), runon
    while left > 0 and at < len(src):
        n = bounds[bounds.index(at) + 1] - at
        if left < n:
            at += n if left * 2 >= n else 0
            break
        at, left = at + n, left - n
    return at
ends = [run_on_end(c) for c in changes] + [len(src)]
ok = True
if len(closed) != 3:
    print('expected 3 closed files, got', closed); sys.exit(1)
for (path, size), start, end, name in zip(closed, starts, ends, ['Song A', 'Song B', 'Song C']):
    local = os.path.join(work, 'mp3', path.rsplit('\\', 1)[1])
    data = open(local, 'rb').read()
    if size != len(data): print(path, 'size reported', size, 'file', len(data)); ok = False
    audio, tag = data[:-128], data[-128:]
    if tag[:3] != b'TAG': print(path, 'no ID3v1 tag at the end'); ok = False
    if src[start:end] != audio:
        at = src.find(audio[:8192])
        print(path, 'is not the slice', start, end, 'of the source (found at', at, 'length', len(audio), ')'); ok = False
    if name not in path: print(path, 'wrong name'); ok = False
# Joined without their overlaps the files are the source from the first file's start.
joined = bytearray(src[starts[0]:ends[0]])
for s, e in zip(starts[1:], ends[1:]):
    if s > starts[0] + len(joined): print('gap before', s); ok = False
    joined += src[starts[0] + len(joined):e]
if bytes(joined) != src[starts[0]:]: print('files do not cover the source'); ok = False
sys.exit(0 if ok else 1)
EOF
for f in mp3/*.mp3; do
  mpg123 -t "$f" > mpg123.out 2>&1 || bad "mpg123 cannot decode $f"
  if grep -Eiq 'error|illegal|resync|junk|warning' mpg123.out; then bad "mpg123 complains about $f"; cat mpg123.out; fi
  # Every frame of the file is decoded (1152 samples of 4 bytes from each 417 or 418 bytes).
  pcm=$(mpg123 -q -s "$f" 2>/dev/null | wc -c)
  bytes=$(( $(stat -c %s "$f") - 128 ))
  [ $(( pcm / 4608 )) -ge $(( bytes / 418 )) ] || bad "$f: only $pcm PCM bytes decoded from $bytes bytes"
done
for t in "Artist One|Song A" "Artist Two|Song B" "Artist Three|Song C"; do
  artist=${t%|*}; song=${t#*|}
  f="mp3/$artist - $song.mp3"
  id3v2 -l "$f" > tag.txt
  grep -q "Title  : $song " tag.txt && grep -q "Artist: $artist" tag.txt || { bad "tag of $f"; cat tag.txt; }
  # The comment names the station by host and path, never with its user, port or query.
  grep -q "Comment: radio.example/live/stream.mp3" tag.txt || { bad "comment of $f"; cat tag.txt; }
  if grep -Eq "secret|token|8000|frag" tag.txt; then bad "credentials in the tag of $f"; fi
done

# ---- Ogg Vorbis: a chain of three titles, one file per title, and split by time ----------
for i in 1 2 3; do
  signal $((300 + 100 * i)) 3 $i -ar 44100 -ac 2 t$i.wav
  oggenc -Q -a "Artist $i" -t "Song $i" -c "GENRE=Test" -o t$i.ogg t$i.wav
done
cat t1.ogg t2.ogg t3.ogg > chain.ogg
mkdir ogg oggtime oggrec
run ogg "$(winpath chain.ogg)" "$(winpath ogg)" url=http://radio.example/chain.ogg > ogg.log
run ogg "$(winpath chain.ogg)" "$(winpath oggtime)" split=1:1 clock=stream > oggtime.log
# Recording switched on in the middle of the first title.
run ogg "$(winpath chain.ogg)" "$(winpath oggrec)" rec=0 recat=4 > oggrec.log
for i in 1 2 3; do
  f="ogg/Artist $i - Song $i.ogg"
  cmp -s "$f" t$i.ogg || bad "$f is not the source's title $i"
  vorbiscomment -l "$f" > comments.txt || bad "vorbiscomment $f"
  grep -qx "artist=Artist $i" comments.txt && grep -qx "title=Song $i" comments.txt && grep -qx "GENRE=Test" comments.txt \
    || { bad "comments of $f"; cat comments.txt; }
done
[ "$(grep -c '^note 1237 ' ogg.log)" = 3 ] || bad "Ogg: expected three finished files"
n=$(ls oggtime/*.ogg | wc -l)
[ "$n" -ge 6 ] || bad "Ogg split by time: only $n files"
[ "$(ls oggrec/*.ogg | wc -l)" = 3 ] || bad "Ogg recording switched on: expected three files"
for f in ogg/*.ogg oggtime/*.ogg oggrec/*.ogg; do
  ogginfo "$f" > ogginfo.txt 2>&1 || { bad "ogginfo $f"; grep -Ei 'warn|error' ogginfo.txt | head -5; }
  oggdec -Q -o /dev/null "$f" || bad "oggdec $f"
done
# Every finished file is reported with its real name and size.
while read -r _ code size path; do
  local="oggtime/${path##*\\}"
  [ -f "$local" ] && [ "$(stat -c %s "$local")" = "$size" ] || bad "reported $path ($size) not found as such"
done < <(grep '^note 1237 ' oggtime.log)

exit $fail
