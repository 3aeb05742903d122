#!/usr/bin/env bash
# Runs the station tests against icecast2 on loopback: MP3 mounts at 128, 64 and 32 kbit/s
# (fed by ffmpeg; titles "Station Artist N - Song N" set through the admin metadata URL
# every 2.5 s) and an Ogg mount (a chain of titles sent with the source protocol). Then
# checks the recordings with mpg123, ffprobe, id3v2 and ogginfo. Everything started here
# is stopped on exit.
source "${SV_SOURCE_DIR:?}/Sonvix/Radio/tests/radio_script_env.sh" radio_stations out

# ---- sources and mounts ---------------------------------------------------------------
for kbps in 128 64 32; do radio_mp3 "s$kbps.mp3" "$kbps" "$kbps"; done
# A minute without repetition for the overlap measurement.
ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=500:duration=60,volume=0.3" \
  -f lavfi -i "anoisesrc=d=60:a=0.2:seed=7" -filter_complex "[0][1]amix=inputs=2:normalize=0" \
  -ar 44100 -ac 2 -b:a 128k -write_xing 0 -id3v2_version 0 long.mp3 || fail "source long"
start_icecast 6 || exit 1
port=$icecast_port
for src in s128.mp3 s64.mp3 s32.mp3 long.mp3; do radio_mount "$src" "$src"; done
radio_ogg_chain radio.ogg
(
  n=1
  while true; do
    for kbps in 128 64 32; do
      curl -s -o /dev/null -u admin:adminpw \
        "http://127.0.0.1:$port/admin/metadata?mount=/s$kbps.mp3&mode=updinfo&song=Station%20Artist%20$n%20-%20Song%20$n"
    done
    n=$((n + 1)); sleep 2.5
  done
) &
pids+=($!)
(
  n=1
  while true; do
    curl -s -o /dev/null -u admin:adminpw \
      "http://127.0.0.1:$port/admin/metadata?mount=/long.mp3&mode=updinfo&song=Long%20Artist%20$n%20-%20Long%20Song%20$n"
    n=$((n + 1)); sleep 12
  done
) &
pids+=($!)
radio_wait_mounts s128.mp3 s64.mp3 s32.mp3 long.mp3 radio.ogg || exit 1
sleep 2   # let the mounts fill their burst buffers

export SV_RADIO_MP3_128="http://127.0.0.1:$port/s128.mp3"
export SV_RADIO_MP3_64="http://127.0.0.1:$port/s64.mp3"
export SV_RADIO_MP3_32="http://127.0.0.1:$port/s32.mp3"
export SV_RADIO_OGG="http://127.0.0.1:$port/radio.ogg"
export SV_RADIO_LONG="http://127.0.0.1:$port/long.mp3"
export SV_RADIO_OUT=$(winpath out)
export WINEDEBUG=-all
"$SV_SOURCE_DIR/scripts/wine-run.sh" "$SV_BIN_DIR/radio_station_tests.exe" --gtest_brief=1 ${SV_RADIO_GTEST:-} ||
  fail "station tests"

# ---- recordings ---------------------------------------------------------------------
find out -type f | sort > log/files.txt
cat log/files.txt
check_mp3() {  # file: clean frames, ID3v1 tag
  mpg123 -t -q "$1" 2> log/mpg123.err || fail "mpg123 -t $1"
  grep -qi 'error' log/mpg123.err && fail "mpg123 -t $1: $(cat log/mpg123.err)"
  [ "$(tail -c 128 "$1" | head -c 3)" = TAG ] || fail "no ID3v1 tag: $1"
}
duration() { ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$1"; }
# Per title: every file follows the naming, its tag the title.
for rule in 'title_naming0|Station Artist [0-9]+ - Song [0-9]+\.mp3' \
            'title_naming1|Station Artist [0-9]+/Song [0-9]+\.mp3' \
            'title_naming3|Radio \(One\) Live/Station Artist [0-9]+/Song [0-9]+\.mp3'; do
  name=${rule%%|*}; regex="^out/$name/${rule#*|}\$"
  n=$(grep -c "^out/$name/" log/files.txt)
  [ "$n" -ge 3 ] || fail "$name: $n title files"
  grep "^out/$name/" log/files.txt | grep -v -E "$regex" | while read -r f; do echo "FAIL: $name: file name $f"; done |
    grep -q . && fail "$name: names"
  while read -r f; do
    check_mp3 "$f"
    title=$(tail -c 125 "$f" | head -c 30 | tr -d '\0')
    artist=$(tail -c 95 "$f" | head -c 30 | tr -d '\0')
    case "$f" in *"$artist"*"$title.mp3") ;; *) fail "$name: tag of $f: '$artist' '$title'" ;; esac
  done < <(grep "^out/$name/" log/files.txt)
done
# Files of a folder in the order they were written.
by_time() { find "$1" -type f -name "$2" -printf '%T@ %p\n' | sort -n | cut -d' ' -f2-; }
# By time: the files between the first (which also holds the lead-in) and the last (cut
# by the stop) last 5 s. The split clock runs on the wall clock, and a loaded machine
# reads the stream in bursts: a second either way.
mapfile -t files < <(by_time out/time5 '*.mp3')
[ ${#files[@]} -ge 3 ] || fail "time5: ${#files[@]} files"
for ((i = 0; i < ${#files[@]}; i++)); do
  check_mp3 "${files[$i]}"
  d=$(duration "${files[$i]}")
  echo "time5: ${files[$i]} $d s"
  if [ $i -gt 0 ] && [ $i -lt $((${#files[@]} - 1)) ]; then
    awk -v d="$d" 'BEGIN { exit !(d >= 5 - 1 && d <= 5 + 1) }' || fail "time5: ${files[$i]} lasts $d s"
  fi
done
# By size: between the first and the last, 64 KB and the tag. The filter cuts within one
# frame (418 bytes at 128 kbit/s) mostly, but now and then one 4 KB block late: a note
# for it, a failure only beyond that.
mapfile -t files < <(by_time out/size64 '*.mp3')
[ ${#files[@]} -ge 3 ] || fail "size64: ${#files[@]} files"
for ((i = 0; i < ${#files[@]}; i++)); do
  check_mp3 "${files[$i]}"
  s=$(stat -c %s "${files[$i]}")
  echo "size64: ${files[$i]} $s bytes"
  if [ $i -gt 0 ] && [ $i -lt $((${#files[@]} - 1)) ]; then
    [ $s -ge $((65536 - 418 + 128)) ] && [ $s -le $((65536 + 418 + 128)) ] ||
      echo "NOTE: size64: ${files[$i]} has $s bytes (more than one frame from 64 KB)"
    [ $s -ge $((65536 - 418 + 128)) ] && [ $s -le $((65536 + 4096 + 418 + 128)) ] ||
      fail "size64: ${files[$i]} has $s bytes"
  fi
done
mapfile -t files < <(by_time out/none '*.mp3')
[ ${#files[@]} = 1 ] || fail "none: ${#files[@]} files"
for f in "${files[@]}"; do check_mp3 "$f"; echo "none: $f $(duration "$f") s"; done
mapfile -t files < <(by_time out/ogg '*.ogg')
[ ${#files[@]} -ge 1 ] || fail "ogg: no files"
for f in "${files[@]}"; do
  ogginfo "$f" > log/ogginfo.out 2>&1 || fail "ogginfo $f: $(grep -i -m3 'warn\|error' log/ogginfo.out)"
  vorbiscomment -l "$f" | grep -qi '^title=Ogg Song' || fail "ogg: $f without the title comment"
  # Sent in real time, a title comes round again only once within the recording.
  case "$f" in *"(2).ogg") fail "ogg: $f: a title recorded three times" ;; esac
done
# Overlap: the end of each title file and the start of the next hold the same audio for
# `overlap` seconds (decoded). The filter's cut lands up to 0.3 s early (measured: 9.74 s
# for 10, 3.74 s for 4); more than that, or any later, fails.
for overlap in 10 4; do
  mapfile -t files < <(by_time out/overlap$overlap '*.mp3')
  [ ${#files[@]} -ge 3 ] || { fail "overlap$overlap: ${#files[@]} files"; continue; }
  # The stop may cut the run-on of the file before the last: pairs up to that one.
  for ((i = 0; i + 2 < ${#files[@]}; i++)); do
    ffmpeg -nostdin -loglevel error -y -i "${files[$i]}" -f s16le -ac 1 -ar 44100 log/a.raw
    ffmpeg -nostdin -loglevel error -y -i "${files[$((i + 1))]}" -f s16le -ac 1 -ar 44100 log/b.raw
    shared=$(/usr/bin/python3 - log/a.raw log/b.raw <<'PY'
import sys, numpy as np
a = np.fromfile(sys.argv[1], dtype=np.int16).astype(np.int32)
b = np.fromfile(sys.argv[2], dtype=np.int16).astype(np.int32)
rate = 44100
probe = b[rate // 2: rate // 2 + rate // 4]          # 0.25 s from 0.5 s into the next file
start = max(0, len(a) - 20 * rate)
tail = a[start:].astype(np.float64)
p = probe.astype(np.float64)
# Cross-correlation through the FFT; the best place is then checked sample by sample.
n = 1 << int(np.ceil(np.log2(len(tail) + len(p))))
corr = np.fft.irfft(np.fft.rfft(tail, n) * np.conj(np.fft.rfft(p, n)), n)[:len(tail) - len(p)]
at = start + int(np.argmax(corr))
best = int(np.abs(a[at:at + len(probe)] - probe).max())
# The next file starts (at - rate/2) samples into the end part of this one.
print("%.3f %d" % ((len(a) - (at - rate // 2)) / rate, best))
PY
)
    secs=${shared% *}; diff=${shared#* }
    echo "overlap$overlap: ${files[$i]} -> ${files[$((i + 1))]}: shared $secs s (max difference $diff)"
    awk -v s="$secs" -v o="$overlap" -v d="$diff" 'BEGIN { exit !(s >= o - 0.3 && s <= o + 0.05 && d <= 64) }' ||
      fail "overlap$overlap: ${files[$i]} and the next share $secs s (difference $diff)"
  done
done
# The planner's recording: one file, closed and tagged.
mapfile -t files < <(by_time out/planner '*.mp3')
[ ${#files[@]} = 1 ] || fail "planner: ${#files[@]} files"
for f in "${files[@]}"; do check_mp3 "$f"; echo "planner: $f $(duration "$f") s"; done
[ $failures = 0 ] && echo "radio_stations: all checks passed"
exit $((failures > 0))
