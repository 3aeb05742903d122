#!/usr/bin/env bash
# DownloadUrlToFile through Wine's WinINet against a python3 web server on loopback, which
# also answers /short.bin with 500 of 1000 announced bytes. The server tells its port when
# it listens; every download runs in one probe process.
# usage: check_download.sh <kwf_util_probe.exe>
set -euo pipefail
probe=$1
export SV_BUILD=${SV_BUILD:-$SV_BINARY_DIR}
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
win() { local p=$1; echo "Z:${p//\//\\}"; }
work=$(mktemp -d)
server=
trap '[ -n "$server" ] && kill $server 2>/dev/null; rm -rf "$work"' EXIT
fail=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; fail=1; fi; }

mkdir "$work/www" "$work/out"
head -c 300000 /dev/urandom > "$work/www/data.bin"

mkfifo "$work/ready"
exec 3<>"$work/ready"
python3 - "$work/www" "$work/ready" >"$work/server.log" 2>&1 <<'PY' &
import functools, http.server, socket, sys

class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        if self.path != "/short.bin":
            return super().do_GET()
        # Announces 1000 bytes, sends 500 and closes: a truncated download.
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", "1000")
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(b"x" * 500)
        self.wfile.flush()
        self.connection.shutdown(socket.SHUT_RDWR)
        self.close_connection = True

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=sys.argv[1]))
with open(sys.argv[2], "w") as ready:
    ready.write("%d\n" % server.server_address[1])
server.serve_forever()
PY
server=$!
# A bound only against a server that never comes up.
read -r -t 100 -u 3 port || { echo "the web server did not start: $(cat "$work/server.log")"; exit 1; }
url=http://127.0.0.1:$port

echo keep > "$work/out/keep.txt"
echo keep > "$work/out/keep2.txt"
{
  printf 'fetch\t%s\t%s\n' "$url/data.bin" "$(win "$work/out/data.bin")"
  printf 'fetch\t%s\t%s\n' "$url/missing.bin" "$(win "$work/out/missing.bin")"
  printf 'fetch\t%s\t%s\n' "$url/missing.bin" "$(win "$work/out/keep.txt")"
  printf 'fetch\t%s\t%s\t1000\n' "$url/data.bin" "$(win "$work/out/capped.bin")"
  printf 'fetch\t%s\t%s\n' "file:///$(win "$work/www/data.bin")" "$(win "$work/out/local.bin")"
  printf 'fetch\t%s\t%s\n' "$url/short.bin" "$(win "$work/out/short.bin")"
  printf 'fetch\t%s\t%s\n' "$url/short.bin" "$(win "$work/out/keep2.txt")"
} >"$work/batch.txt"
"$SV_SOURCE_DIR/scripts/wine-run.sh" "$probe" batch "$(win "$work/batch.txt")" | tr -d '\r' >"$work/results.txt" ||
  { echo "the probe failed: $(cat "$work/results.txt")"; exit 1; }
rc() { sed -n "s/^exit $1 //p" "$work/results.txt"; }

check "download succeeds" '[ "$(rc 1)" = 0 ]'
check "download is byte-equal" 'cmp -s "$work/www/data.bin" "$work/out/data.bin"'
check "404 gives false" '[ "$(rc 2)" = 1 ]'
check "404 leaves no file" '[ ! -e "$work/out/missing.bin" ]'
check "404 keeps an existing file" '[ "$(rc 3)" = 1 ] && [ "$(cat "$work/out/keep.txt")" = keep ]'
check "answer over the size limit gives false and no file" '[ "$(rc 4)" = 1 ] && [ ! -e "$work/out/capped.bin" ]'
check "a file: URL is refused" '[ "$(rc 5)" = 1 ] && [ ! -e "$work/out/local.bin" ]'
check "a body shorter than its Content-Length gives false and no file" '[ "$(rc 6)" = 1 ] && [ ! -e "$work/out/short.bin" ]'
check "a truncated download keeps an existing file" '[ "$(rc 7)" = 1 ] && [ "$(cat "$work/out/keep2.txt")" = keep ]'
check "no download leftovers" '[ -z "$(ls "$work/out" | grep -i part || true)" ]'
exit $fail
