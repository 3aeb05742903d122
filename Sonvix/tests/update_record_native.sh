#!/usr/bin/env bash
# Builds the update file scan and the settings page's values with their tests natively, with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
bash "$here/../../scripts/native-gtest.sh" "$out/update_record_native" -std=c++20 -Wall -Wextra -Werror \
    -fsanitize=address,undefined -fno-sanitize-recover=all -I"$here/.." -- \
    "$here/../UpdateRecord.cpp" "$here/sonvix_update_record_test.cpp" \
    "$here/../PageValues.cpp" "$here/sonvix_page_values_test.cpp"
"$out/update_record_native" --gtest_brief=1
