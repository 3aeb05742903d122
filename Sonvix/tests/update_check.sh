#!/usr/bin/env bash
# Runs the update check tests (a Windows test program) against the scripted update server
# on a free loopback port; a second free port with nothing listening stands for a server
# that cannot be reached.
# usage: update_check.sh <sonvix_update_tests.exe> [gtest arguments]
set -euo pipefail
exe=$1
shift
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
server=
trap '[ -n "$server" ] && kill $server 2>/dev/null; rm -rf "$work"' EXIT
win() { local p=$1; echo "Z:${p//\//\\}"; }

: > "$work/requests.log"
python3 "$here/update_server.py" "$work/port" "$work/requests.log" 2>"$work/server.err" &
server=$!
for i in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
[ -s "$work/port" ] || { echo "the update server did not start within 5 s"; cat "$work/server.err"; exit 1; }
closed=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

export SV_UPDATE_SERVER="http://127.0.0.1:$(cat "$work/port")"
export SV_UPDATE_CLOSED="http://127.0.0.1:$closed"
export SV_UPDATE_LOG
SV_UPDATE_LOG=$(win "$work/requests.log")
"$SV_SOURCE_DIR/scripts/wine-run.sh" "$exe" --gtest_brief=1 "$@"
