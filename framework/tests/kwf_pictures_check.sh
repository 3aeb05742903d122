#!/usr/bin/env bash
# The picture script writes the same bytes on every run, ImageMagick reads each picture
# at its listed size, and the framework's resources (run under Wine: kwf_resource_tests)
# decode to exactly ImageMagick's pixels.
set -euo pipefail
exe=$1
script="$SV_SOURCE_DIR/tools/pictures/make_pictures.py"
built="$SV_BINARY_DIR/pictures"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

python3 "$script" "$tmp/a"
python3 "$script" "$tmp/b"
fail=0
while read -r name w h; do
  for other in "$tmp/b" "$built"; do
    cmp -s "$tmp/a/$name" "$other/$name" || { echo "FAIL: $name differs between runs ($other)"; fail=1; }
  done
  size=$(identify -format '%w %h\n' "$tmp/a/$name" | head -n1)
  [ "$size" = "$w $h" ] || { echo "FAIL: $name decodes as $size, listed $w $h"; fail=1; }
  case "$name" in
    *.png|*.bmp) convert "$tmp/a/$name" -depth 8 "rgba:$tmp/$name.rgba" ;;
  esac
done <"$tmp/a/pictures.txt"
[ "$fail" = 0 ] || exit 1
echo "pictures: $(wc -l <"$tmp/a/pictures.txt") files, identical over two runs and the build, sizes as listed"

SV_PICTURE_REF="$tmp" bash "$SV_SOURCE_DIR/scripts/wine-run.sh" "$exe" --gtest_brief=1
