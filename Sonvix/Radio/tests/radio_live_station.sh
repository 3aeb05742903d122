# Sourced by the radio page's live scripts after radio_script_env.sh: the MP3 station with
# changing titles they share, and the check of the title files it leaves.

# titled_mp3_station <max sources>: icecast2 with the mount s128.mp3 (128 kbit/s); sets port.
titled_mp3_station() {
  radio_mp3 s128.mp3 128 3
  start_icecast "$1" || return 1
  port=$icecast_port
  radio_mount s128.mp3 s128.mp3
}

# change_titles: the mount's title becomes "Station Artist N - Song N" every 2.5 s.
change_titles() {
  (
    n=1
    while true; do
      curl -s -o /dev/null -u admin:adminpw \
        "http://127.0.0.1:$port/admin/metadata?mount=/s128.mp3&mode=updinfo&song=Station%20Artist%20$n%20-%20Song%20$n"
      n=$((n + 1)); sleep 2.5
    done
  ) &
  pids+=($!)
}

# check_mp3_titles: every MP3 file in log/files.txt decodes with mpg123 and carries its folder
# as the artist and its name as the title in its ID3 tag.
check_mp3_titles() {
  local f artist title
  while read -r f; do
    mpg123 -t -q "$f" 2> log/mpg123.err || fail "mpg123 -t $f"
    grep -qi 'error' log/mpg123.err && fail "mpg123 -t $f: $(cat log/mpg123.err)"
    id3v2 -l "$f" > log/id3.txt 2>&1
    artist=$(basename "$(dirname "$f")"); title=$(basename "$f" .mp3)
    grep -q "Title  : $title" log/id3.txt || fail "tag title of $f: $(cat log/id3.txt)"
    grep -q "Artist: $artist" log/id3.txt || fail "tag artist of $f: $(cat log/id3.txt)"
  done < <(grep -E '\.mp3$' log/files.txt)
}
