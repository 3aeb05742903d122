#!/usr/bin/env bash
# The radio list, playlist update and online search against a loopback web server (python3
# http.server with its request log): lists imported by URL, genre lists, a directory page.
set -u
export SV_BUILD=${SV_BINARY_DIR:?}
source "${SV_SOURCE_DIR:?}/scripts/env.sh"
[ -f "$WINEPREFIX/system.reg" ] || "$SV_ROOT/scripts/wine-prefix.sh" >&2
source "$SV_ROOT/scripts/xvfb.sh" >/dev/null 2>&1 || true
work="$SV_BINARY_DIR/radio_form_server"
rm -rf "$work"
mkdir -p "$work/www"
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
}
trap cleanup EXIT
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() { for _ in $(seq 100); do (echo >/dev/tcp/127.0.0.1/"$1") 2>/dev/null && return 0; sleep 0.1; done; return 1; }
export WINEDEBUG=-all

printf '[playlist]\r\nnumberofentries=2\r\nFile1=http://127.0.0.1:9/one\r\nTitle1=Eins\r\nFile2=http://127.0.0.1:9/two\r\nTitle2=Zwei\r\n' > www/list.pls
cp www/list.pls www/list.PLS  # the server is case-sensitive; the address keeps its case
# genre lists for the playlist update: rock plain, jazz only compressed, pop plain
printf '[playlist]\r\nnumberofentries=1\r\nFile1=http://127.0.0.1:9/rock\r\nTitle1=Rock FM\r\n' > www/rock.pls
printf '[playlist]\r\nnumberofentries=1\r\nFile1=http://127.0.0.1:9/jazz\r\nTitle1=Jazz FM\r\n' | gzip -n > www/jazz.pls.gz
printf '[playlist]\r\nnumberofentries=1\r\nFile1=http://127.0.0.1:9/pop\r\nTitle1=Pop FM\r\n' > www/pop.pls
# the directory page: a station-list link and a link that fails
mkdir -p www/dir
cp www/list.pls "www/dir/playlist.php?id=5"
port=$(free_port)
python3 -u -m http.server "$port" --bind 127.0.0.1 --directory "$work/www" > "$work/http.log" 2>&1 &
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
if [ "$failures" -ne 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "all server checks passed"
