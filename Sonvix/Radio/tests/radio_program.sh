#!/usr/bin/env bash
# The internet radio in the real Sonvix2.exe against icecast2 on loopback: an MP3 mount at
# 128 kbit/s (titles "Station Artist N - Song N" set through the admin URL every 2.5 s) and
# an Ogg mount (a chain of three titles sent with the source protocol). radio_program_tests
# drives the program by messages; then the recordings are checked with mpg123, id3v2,
# ogginfo and vorbiscomment.
SV_RADIO_XVFB=1 source "${SV_SOURCE_DIR:?}/Sonvix/Radio/tests/radio_script_env.sh" radio_program out
source "$SV_SOURCE_DIR/Sonvix/Radio/tests/radio_live_station.sh"

titled_mp3_station 3 || exit 1
radio_ogg_chain radio.ogg
change_titles
sleep 2

# The program's station list from earlier runs goes (the list is the user's data).
find "$WINEPREFIX/drive_c/users" -path '*Sonvix*' -name Station.pls -delete 2>/dev/null
export SV_RADIO_MP3_128="http://127.0.0.1:$port/s128.mp3"
export SV_RADIO_OGG="http://127.0.0.1:$port/radio.ogg"
export SV_RADIO_OUT=$(winpath out)
"$SV_SOURCE_DIR/scripts/wine-run.sh" "$SV_BIN_DIR/radio_program_tests.exe" --gtest_brief=1 || fail "program test"

find out -type f | sort > log/files.txt
cat log/files.txt
grep -vE '^out/(Station Artist [0-9]+/Song [0-9]+\.mp3|Ogg Artist [1-3]/Ogg Song [1-3](\([0-9]+\))?\.ogg)$' log/files.txt |
  grep -q . && fail "unexpected names"
# Three titles recorded, one saved, one cut by the end of the program: five files at least.
n=$(grep -cE '\.mp3$' log/files.txt)
[ "$n" -ge 5 ] || fail "$n MP3 title files"
check_mp3_titles
# The file the program's end cut: the newest one, complete and tagged like the others.
last=$(find out -name '*.mp3' -printf '%T@ %p\n' | sort -n | tail -1 | cut -d' ' -f2-)
echo "last file: $last ($(stat -c %s "$last") bytes)"
[ "$(tail -c 128 "$last" | head -c 3)" = TAG ] || fail "the last file has no ID3v1 tag"
m=$(grep -cE '\.ogg$' log/files.txt)
[ "$m" -ge 2 ] || fail "$m Ogg title files"
while read -r f; do
  ogginfo "$f" > log/ogginfo.out 2>&1 || fail "ogginfo $f: $(grep -i -m3 'warn\|error' log/ogginfo.out)"
  title=$(basename "$f" .ogg); title=${title%(*}
  vorbiscomment -l "$f" | grep -qx "title=$title" || fail "Ogg title comment of $f"
done < <(grep -E '\.ogg$' log/files.txt)
if [ "$failures" -ne 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "all checks passed ($n MP3 and $m Ogg title files)"
