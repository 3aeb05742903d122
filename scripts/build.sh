#!/usr/bin/env bash
# Configures (once) and builds everything into build/ (or $SV_BUILD). Extra arguments go to
# `cmake --build` (e.g. --target X, -j4). Compiles through ccache when it is installed.
set -euo pipefail
source "$(dirname "$0")/env.sh"
if [ ! -f "$SV_BUILD/CMakeCache.txt" ]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S "$SV_ROOT" -B "$SV_BUILD" -DCMAKE_TOOLCHAIN_FILE="$SV_ROOT/cmake/mingw-w64-x86_64.cmake" \
        -DSONVIX_DEPS="$SONVIX_DEPS" "${launcher[@]}" >/dev/null
fi
cmake --build "$SV_BUILD" -j"$(nproc)" "$@"
