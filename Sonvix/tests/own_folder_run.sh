#!/usr/bin/env bash
# Runs a test program of the build from a program folder of its own: a copy of the build's
# program folder made of hard links (made at once, no room taken). What the program puts beside
# itself then stays its own: a help file beside a program is found by every program of that
# folder as its help (".chm" or ".pdf" of the folder), and the real program's tests running at
# the same time would show a help task. The folder goes when the program has ended.
# Usage: own_folder_run.sh <program.exe> [arguments]
set -u
exe=${1:?program}
shift
bin=$(dirname "$exe")
# Beside the build's program folder, so the hard links stay on one file system.
own=$(mktemp -d "$(dirname "$bin")/own-bin.XXXXXX") || exit 1
trap 'rm -rf "$own"' EXIT
cp -al "$bin/." "$own/" || exit 1
"${SV_SOURCE_DIR:?}/scripts/wine-run.sh" "$own/$(basename "$exe")" "$@"
