#!/usr/bin/env bash
# DownloadUrlToFile through Wine's WinINet against python3 -m http.server on loopback.
# usage: check_download.sh <kwf_util_probe.exe>
set -euo pipefail
probe=$1
export SV_BUILD=${SV_BUILD:-$SV_BINARY_DIR}
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
run() { "$SV_SOURCE_DIR/scripts/wine-run.sh" "$probe" "$@" >/dev/null; }
win() { local p=$1; echo "Z:${p//\//\\}"; }
work=$(mktemp -d)
server=
short=
trap '[ -n "$server" ] && kill $server 2>/dev/null; [ -n "$short" ] && kill $short 2>/dev/null; rm -rf "$work"' EXIT
fail=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; fail=1; fi; }

mkdir "$work/www" "$work/out"
head -c 300000 /dev/urandom > "$work/www/data.bin"

# A free loopback port: ask the system for one, then start the server on it.
for attempt in 1 2 3 4 5; do
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  python3 -m http.server --bind 127.0.0.1 --directory "$work/www" "$port" >/dev/null 2>&1 &
  server=$!
  for i in $(seq 50); do
    python3 -c "import socket,sys; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null && break 2
    kill -0 $server 2>/dev/null || break
    sleep 0.1
  done
  kill $server 2>/dev/null || true; server=
done
[ -n "$server" ] || { echo "could not start the http server"; exit 1; }
url=http://127.0.0.1:$port

rc=0; run fetch "$url/data.bin" "$(win "$work/out/data.bin")" || rc=$?
check "download succeeds" '[ $rc = 0 ]'
check "download is byte-equal" 'cmp -s "$work/www/data.bin" "$work/out/data.bin"'

rc=0; run fetch "$url/missing.bin" "$(win "$work/out/missing.bin")" || rc=$?
check "404 gives false" '[ $rc = 1 ]'
check "404 leaves no file" '[ ! -e "$work/out/missing.bin" ]'

echo keep > "$work/out/keep.txt"
rc=0; run fetch "$url/missing.bin" "$(win "$work/out/keep.txt")" || rc=$?
check "404 keeps an existing file" '[ $rc = 1 ] && [ "$(cat "$work/out/keep.txt")" = keep ]'

rc=0; run fetch "$url/data.bin" "$(win "$work/out/capped.bin")" 1000 || rc=$?
check "answer over the size limit gives false and no file" '[ $rc = 1 ] && [ ! -e "$work/out/capped.bin" ]'

rc=0; run fetch "file:///$(win "$work/www/data.bin")" "$(win "$work/out/local.bin")" || rc=$?
check "a file: URL is refused" '[ $rc = 1 ] && [ ! -e "$work/out/local.bin" ]'

# A server that announces 1000 bytes, sends 500 and closes: a truncated download.
python3 - "$work/short.port" >/dev/null 2>&1 <<'PY' &
import socket, sys
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 0)); s.listen(4)
open(sys.argv[1] + ".tmp", "w").write(str(s.getsockname()[1]))
import os; os.rename(sys.argv[1] + ".tmp", sys.argv[1])
while True:
    c, _ = s.accept()
    c.settimeout(10)
    req = b""
    while b"\r\n\r\n" not in req:
        chunk = c.recv(4096)
        if not chunk:
            break
        req += chunk
    c.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 1000\r\n"
              b"Connection: close\r\n\r\n" + b"x" * 500)
    c.shutdown(socket.SHUT_RDWR); c.close()
PY
short=$!
for i in $(seq 50); do [ -s "$work/short.port" ] && break; sleep 0.1; done
[ -s "$work/short.port" ] || { echo "the truncating server did not start within 5 s"; exit 1; }
surl=http://127.0.0.1:$(cat "$work/short.port")
rc=0; run fetch "$surl/short.bin" "$(win "$work/out/short.bin")" || rc=$?
check "a body shorter than its Content-Length gives false and no file" '[ $rc = 1 ] && [ ! -e "$work/out/short.bin" ]'
echo keep > "$work/out/keep2.txt"
rc=0; run fetch "$surl/short.bin" "$(win "$work/out/keep2.txt")" || rc=$?
check "a truncated download keeps an existing file" '[ $rc = 1 ] && [ "$(cat "$work/out/keep2.txt")" = keep ]'

check "no download leftovers" '[ -z "$(ls "$work/out" | grep -i part || true)" ]'
exit $fail
