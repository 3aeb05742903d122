#!/usr/bin/env bash
# Takes label documents the layout fuzzer found (the folders given: its corpus and seeds)
# through the label editor's real load under Wine (pkd_replay_test.cpp):
#   replay_pkd.sh <folder>...
set -euo pipefail
source "$(dirname "$0")/../../scripts/env.sh"
source "$SV_ROOT/scripts/xvfb.sh"   # rich text lives in windows: a display of its own unless one works
exe=$SV_BUILD/bin/plakdor_pkd_replay.exe
if [ ! -f "$exe" ]; then
  echo "replay: skipped, $exe is not built (the Windows build makes it)"
  exit 0
fi
folders=
for f in "$@"; do folders+="${folders:+;}Z:$(cd "$f" && pwd | tr / '\\')"; done
SV_PKD_REPLAY=$folders "$SV_ROOT/scripts/wine-run.sh" "$exe" --gtest_brief=1
