#!/usr/bin/env bash
# The tag set's tests built natively with AddressSanitizer, UndefinedBehaviorSanitizer and
# separately ThreadSanitizer, then run (scripts/native-gtest.sh builds them).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lib=$(cd "$here/../.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for san in address,undefined thread; do
  bash "$lib/../scripts/native-gtest.sh" "$out/mediacomment_$san" -std=c++20 -g -O1 -fsanitize=$san \
      -fno-omit-frame-pointer -I"$lib" -- "$lib/DSLibMediaComment.cpp" "$here/dslib_mediacomment_tests.cpp"
  echo "== native, -fsanitize=$san"
  "$out/mediacomment_$san" --gtest_brief=1
done
