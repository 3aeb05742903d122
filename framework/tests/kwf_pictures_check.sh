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
# ImageMagick reads every picture in one call (its first image for the icons and cursors)
# and writes the pixels of the PNG and BMP files in another: a process per file is most
# of the time on a busy machine.
names=($(awk '{print $1}' "$tmp/a/pictures.txt"))
(cd "$tmp/a" && identify -format '%f %p %w %h\n' "${names[@]}") | awk '$2 == 0 { print $1, $3, $4 }' >"$tmp/sizes.txt"
pixels=()
for name in "${names[@]}"; do case "$name" in *.png|*.bmp) pixels+=("$name") ;; esac; done
mkdir "$tmp/rgba"
(cd "$tmp/a" && mogrify -path "$tmp/rgba" -depth 8 -format rgba "${pixels[@]}")
for name in "${pixels[@]}"; do mv "$tmp/rgba/${name%.*}.rgba" "$tmp/$name.rgba"; done
while read -r name w h; do
  for other in "$tmp/b" "$built"; do
    cmp -s "$tmp/a/$name" "$other/$name" || { echo "FAIL: $name differs between runs ($other)"; fail=1; }
  done
  size=$(awk -v n="$name" '$1 == n { print $2, $3; exit }' "$tmp/sizes.txt")
  [ "$size" = "$w $h" ] || { echo "FAIL: $name decodes as $size, listed $w $h"; fail=1; }
done <"$tmp/a/pictures.txt"
[ "$fail" = 0 ] || exit 1
echo "pictures: $(wc -l <"$tmp/a/pictures.txt") files, identical over two runs and the build, sizes as listed"

SV_PICTURE_REF="$tmp" bash "$SV_SOURCE_DIR/scripts/wine-run.sh" "$exe" --gtest_brief=1
