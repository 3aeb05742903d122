#!/usr/bin/env bash
# Configures (once) and builds everything into build/ (or $SV_BUILD).
set -euo pipefail
source "$(dirname "$0")/env.sh"
if [ ! -f "$SV_BUILD/CMakeCache.txt" ]; then
  cmake -S "$SV_ROOT" -B "$SV_BUILD" -DCMAKE_TOOLCHAIN_FILE="$SV_ROOT/cmake/mingw-w64-x86_64.cmake" \
        -DSONVIX_DEPS="$SONVIX_DEPS" >/dev/null
fi
cmake --build "$SV_BUILD" -j"$(nproc)" "$@"
