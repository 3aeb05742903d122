#!/usr/bin/env bash
# Shows the single-instance hand-over with the probe program from the shell: starts a first
# instance, hands it a file and then "close" from two further starts, and prints its log.
# Use: framework/tests/kwf_app_probe.sh [build dir]   (run after scripts/build.sh)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
source "$here/scripts/env.sh"
source "$here/scripts/xvfb.sh"
probe=$build/bin/kwf_app_probe.exe
log=$(mktemp /tmp/kwf_app_probe.XXXXXX.log)
export KWF_PROBE_LOG=$(winepath -w "$log")
wine "$probe" &
first=$!
for i in $(seq 100); do grep -q '^ready' "$log" 2>/dev/null && break; sleep 0.1; done
wine "$probe" 'C:\Musik\Titel 1.mp3' || true  # a handing-over start ends with a failed start
sleep 1.2
wine "$probe" close || true
for i in $(seq 100); do kill -0 $first 2>/dev/null || break; sleep 0.1; done
tr -d '\r' < "$log"
rm -f "$log"
