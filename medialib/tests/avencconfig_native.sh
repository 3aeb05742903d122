#!/usr/bin/env bash
# Builds the encoder configuration record and its tests natively, with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
bash "$here/../../scripts/native-gtest.sh" "$out/avencconfig_native" -std=c++20 -Wall -Wextra -Werror \
    -fsanitize=address,undefined -fno-sanitize-recover=all -I"$here/.." -- \
    "$here/../DSLibAvEncConfig.cpp" "$here/dslib_avencconfig_tests.cpp"
"$out/avencconfig_native" --gtest_brief=1
