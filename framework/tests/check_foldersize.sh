#!/usr/bin/env bash
# GetFolderSize over a folder that holds a link back to its parent: the link is not
# followed, the files are counted once. usage: check_foldersize.sh <kwf_util_probe.exe>
set -euo pipefail
probe=$1
export SV_BUILD=${SV_BUILD:-$SV_BINARY_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/top/sub"
head -c 1000 /dev/zero > "$work/top/a.bin"
head -c 200 /dev/zero > "$work/top/sub/b.bin"
ln -s .. "$work/top/sub/up"
out=$("$SV_SOURCE_DIR/scripts/wine-run.sh" "$probe" foldersize "Z:${work//\//\\}\\top" | tr -d '\r')
echo "$out"
if [ "$out" = "size=1200" ]; then echo "ok: the link to the parent is not followed"; exit 0; fi
echo "FAILED: the link to the parent is not followed (1200 bytes)"
exit 1
