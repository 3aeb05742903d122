#!/usr/bin/env bash
# Checks AVI files written by the writer (under Wine) with ffprobe, ffmpeg and mediainfo.
set -euo pipefail
exec python3 "$(dirname "$0")/check_files.py" "$@"
