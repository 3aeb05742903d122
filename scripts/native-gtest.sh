#!/usr/bin/env bash
# Builds a native GoogleTest program from a few sources for the tests that run our portable
# code under the sanitizers: each source is compiled on its own (in parallel, and through
# ccache when it is there, so an unchanged source costs nothing on the next run), then all
# are linked with the same flags.
#   native-gtest.sh <program> <compiler flags ...> -- <source ...>
set -euo pipefail
program=$1
shift
flags=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do flags+=("$1"); shift; done
[ $# -gt 1 ] || { echo "native-gtest: no sources after --" >&2; exit 2; }
shift
cxx=(g++)
command -v ccache >/dev/null && cxx=(ccache g++)
objects=() pids=()
for src in "$@"; do
  obj=$program.$(basename "${src%.*}").o
  objects+=("$obj")
  "${cxx[@]}" "${flags[@]}" -c "$src" -o "$obj" &
  pids+=($!)
done
failed=0
for p in "${pids[@]}"; do wait "$p" || failed=1; done
[ $failed = 0 ] || exit 1
g++ "${flags[@]}" "${objects[@]}" -lgtest -lgtest_main -pthread -o "$program"
