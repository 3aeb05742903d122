#!/usr/bin/env bash
# The tag set's tests built natively with AddressSanitizer, UndefinedBehaviorSanitizer and
# separately ThreadSanitizer, then run. The compiles are most of the time (through ccache
# when it is there).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lib=$(cd "$here/../.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cxx=(g++)
command -v ccache >/dev/null && cxx=(ccache g++)
for san in address,undefined thread; do
  "${cxx[@]}" -std=c++20 -g -O1 -fsanitize=$san -fno-omit-frame-pointer -I"$lib" \
      "$lib/DSLibMediaComment.cpp" "$here/dslib_mediacomment_tests.cpp" \
      -lgtest -lgtest_main -pthread -o "$out/mediacomment_$san"
  echo "== native, -fsanitize=$san"
  "$out/mediacomment_$san" --gtest_brief=1
done
