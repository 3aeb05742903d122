#!/usr/bin/env bash
# The radio list, playlist update and online search against a loopback web server (python3
# http.server with its request log): lists imported by URL, genre lists, a directory page.
SV_RADIO_XVFB=1 source "${SV_SOURCE_DIR:?}/Sonvix/Radio/tests/radio_script_env.sh" radio_form_server www

printf '[playlist]\r\nnumberofentries=2\r\nFile1=http://127.0.0.1:9/one\r\nTitle1=Eins\r\nFile2=http://127.0.0.1:9/two\r\nTitle2=Zwei\r\n' > www/list.pls
cp www/list.pls www/list.PLS  # the server is case-sensitive; the address keeps its case
# the online search's directory page: a station-list link and one the server does not have
mkdir -p www/dir
printf '<html><body><p>Senderverzeichnis</p><p><a href="playlist.php?id=5">Rock Sender</a></p>\n<p><a href="playlist.php?id=404">Fehlender Sender</a></p></body></html>\n' > www/dir/index.htm
# genre lists for the playlist update: rock plain, jazz only compressed, pop plain
printf '[playlist]\r\nnumberofentries=1\r\nFile1=http://127.0.0.1:9/rock\r\nTitle1=Rock FM\r\n' > www/rock.pls
printf '[playlist]\r\nnumberofentries=1\r\nFile1=http://127.0.0.1:9/jazz\r\nTitle1=Jazz FM\r\n' | gzip -n > www/jazz.pls.gz
printf '[playlist]\r\nnumberofentries=1\r\nFile1=http://127.0.0.1:9/pop\r\nTitle1=Pop FM\r\n' > www/pop.pls
# the directory's station-list links: "playlist.php?id=5" answers a list, other ids 404
cat > "$work/server.py" <<'PY'
import http.server, sys, functools
class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        if self.path.startswith("/dir/playlist.php"):
            if self.path.endswith("?id=5"):
                body = open("list.pls", "rb").read()
                self.send_response(200)
                self.send_header("Content-Type", "audio/x-scpls")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
            else:
                self.send_error(404)
            return
        super().do_GET()
port = int(sys.argv[1])
handler = functools.partial(Handler, directory=sys.argv[2])
http.server.ThreadingHTTPServer(("127.0.0.1", port), handler).serve_forever()
PY
port=$(free_port)
(cd www && python3 -u "$work/server.py" "$port" "$work/www") > "$work/http.log" 2>&1 &
pids+=($!)
wait_port "$port" || { echo "FAIL: web server did not start"; exit 1; }
export SV_RADIO_HTTP="http://127.0.0.1:$port"

"$SV_SOURCE_DIR/scripts/wine-run.sh" "$SV_BIN_DIR/radio_listctrl_tests.exe" --gtest_brief=1 \
    --gtest_filter='*FromServer*' || fail "list imports"
if [ -x "$SV_BIN_DIR/radio_dialogs_tests.exe" ]; then
  "$SV_SOURCE_DIR/scripts/wine-run.sh" "$SV_BIN_DIR/radio_dialogs_tests.exe" --gtest_brief=1 \
      --gtest_filter='*Server*' || fail "dialogs with the server"
fi
echo "--- request log"; grep -E '"GET' "$work/http.log" | sed 's/.*"GET/GET/' || true
grep -q 'GET /list.PLS.gz' "$work/http.log" || fail "the .gz form was not asked first"
if [ -x "$SV_BIN_DIR/radio_dialogs_tests.exe" ]; then
  # the update asked for the three checked genres once each (".gz" first), nothing else;
  # the run with every genre unchecked asked for nothing
  for g in rock jazz pop; do
    n=$(grep -c "GET /$g.pls.gz " "$work/http.log")
    [ "$n" -eq 1 ] || fail "$g.pls.gz asked $n times"
  done
  others=$(grep -E 'GET /[a-z0-9]+\.pls' "$work/http.log" | grep -vE 'GET /(rock|jazz|pop|list)\.pls' | wc -l)
  [ "$others" -eq 0 ] || fail "$others requests for unchecked genres"
  grep -q 'GET /dir/playlist.php?id=5 ' "$work/http.log" || fail "station-list link not downloaded"
fi
if [ "$failures" -ne 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "all server checks passed"
