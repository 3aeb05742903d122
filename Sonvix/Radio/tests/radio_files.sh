#!/usr/bin/env bash
# Station list files against outside readers and servers: Python's configparser reads the
# written "Station.pls"; imports come from a web server (python3 http.server, with its
# request log) and an FTP server (Debian's pyftpdlib, so the system python), both on loopback. Everything started here is
# stopped on exit.
source "${SV_SOURCE_DIR:?}/Sonvix/Radio/tests/radio_script_env.sh" radio_files www ftp

# ---- 1. the written file read by configparser ------------------------------------------
export SV_RADIO_LIST_OUT=$(winpath "$work/written.pls")
"$SV_SOURCE_DIR/scripts/wine-run.sh" "$SV_BIN_DIR/radio_list_tests.exe" --gtest_brief=1 \
    --gtest_filter='StationListFile.WrittenFormat*' || fail "radio_list_tests"
python3 - "$work/written.pls" <<'PY' || fail "configparser"
import configparser, sys
c = configparser.ConfigParser(interpolation=None)
c.optionxform = str
with open(sys.argv[1], encoding="cp1252", newline="") as f:
    c.read_file(f)
fav, pl = c["favorites"], c["playlist"]
assert fav["numberofentries"] == "2" and fav["Favorite1"] == "Rock" and fav["Favorite2"] == "Jazz", dict(fav)
assert pl["numberofentries"] == "3", dict(pl)
keys = ["File", "Title", "Type", "Genre", "TitleFormat", "SplitSize", "SplitMode", "Bitrate", "Offset",
        "Overlap", "Favorites", "Rating", "BlackList"]
for n in (1, 2, 3):
    got = [k[:-len(str(n))] for k in pl if k.endswith(str(n)) and k[:-len(str(n))] in keys]
    assert got == keys, (n, got)
assert pl["File1"] == "http://a/1" and pl["TitleFormat1"] == "%2 - %1" and pl["Favorites3"] == "3"
assert pl["File2"] == "" and pl["Title2"] == ""
print("configparser: 2 favourites, 3 rows of 13 keys in order")
PY

# ---- 2. imports from loopback servers ----------------------------------------------------
python3 - <<'PY'
import gzip
plain = ("[playlist]\r\nnumberofentries=2\r\n\r\nFile1=http://plain/1\r\nTitle1=Eins plain\r\nBitrate1=192\r\n"
         "SplitMode1=2\r\nRating1=3\r\nFile2=http://plain/2\r\nTitle2=Zwei plain\r\n")
gz = ("[playlist]\r\nnumberofentries=3\r\nFile1=http://gz/1\r\nFile2=http://gz/2\r\nTitle2=Zwei gz\r\n"
      "File3=http://gz/3\r\n")
m3u = ("#EXTM3U\r\n#EXTINF:-1,Erster\r\nHTTP://Radio.example/a;Kommentar\r\n"
       "http://b.example/b stream zwei\r\n# nur Kommentar\r\nhttp://a/c,mehr\r\nftp://nicht/gezaehlt\r\n")
open("www/plain.pls", "w", newline="").write(plain)
open("ftp/plain.pls", "w", newline="").write(plain)
with gzip.open("www/gzonly.pls.gz", "wb") as f:
    f.write(gz.encode())
open("www/list.m3u", "w", newline="").write(m3u)
open("ftp/list.m3u", "w", newline="").write(m3u)
PY
http_port=$(free_port)
(cd www && exec python3 -m http.server --bind 127.0.0.1 "$http_port") > log/http.log 2>&1 &
pids+=($!)
ftp_port=$(free_port)
/usr/bin/python3 -m pyftpdlib -i 127.0.0.1 -p "$ftp_port" -d "$work/ftp" > log/ftp.log 2>&1 &
pids+=($!)
wait_port "$http_port" || { echo "web server did not start"; exit 1; }
wait_port "$ftp_port" || { echo "FTP server did not start: $(tail -3 log/ftp.log)"; exit 1; }
export SV_HTTP_BASE="http://127.0.0.1:$http_port"
export SV_FTP_BASE="ftp://127.0.0.1:$ftp_port"
"$SV_SOURCE_DIR/scripts/wine-run.sh" "$SV_BIN_DIR/radio_import_tests.exe" --gtest_brief=1 || fail "radio_import_tests"

# The web server saw the ".gz" asked for before each plain list.
grep -o '"GET [^ ]*' log/http.log | sed 's/"GET //' > log/requests.txt
for name in plain.pls list.m3u missing.pls; do
  first=$(grep -n -x "/$name.gz" log/requests.txt | head -1 | cut -d: -f1)
  plainline=$(grep -n -x "/$name" log/requests.txt | head -1 | cut -d: -f1)
  [ -n "$first" ] && [ -n "$plainline" ] && [ "$first" -lt "$plainline" ] || fail "request order for $name: $(tr '\n' ' ' < log/requests.txt)"
done
grep -q -x "/gzonly.pls" log/requests.txt && fail "the plain list was fetched although the .gz arrived"
grep -q 'RETR .*/list.m3u completed=1' log/ftp.log || fail "FTP server saw no download: $(tail -5 log/ftp.log)"
[ $failures = 0 ] && echo "radio_files: all checks passed"
exit $((failures > 0))
