#!/usr/bin/env bash
# GunzipFile against gzip: round trip, a truncated stream, plain data, missing input and
# the size limit, all in one probe process. usage: check_gunzip.sh <kwf_util_probe.exe>
set -euo pipefail
probe=$1
export SV_BUILD=${SV_BUILD:-$SV_BINARY_DIR}
win() { local p=$1; echo "Z:${p//\//\\}"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; fail=1; fi; }

head -c 200000 /dev/urandom > "$work/data.bin"
base64 "$work/data.bin" >> "$work/data.txt"
gzip -c "$work/data.txt" > "$work/data.txt.gz"
size=$(stat -c %s "$work/data.txt.gz")
head -c $((size / 2)) "$work/data.txt.gz" > "$work/cut.gz"
cp "$work/data.txt" "$work/keep.txt"
{
  printf 'gunzip\t%s\t%s\n' "$(win "$work/data.txt.gz")" "$(win "$work/out.txt")"
  printf 'gunzip\t%s\t%s\n' "$(win "$work/cut.gz")" "$(win "$work/cut.out")"
  printf 'gunzip\t%s\t%s\n' "$(win "$work/cut.gz")" "$(win "$work/keep.txt")"
  printf 'gunzip\t%s\t%s\n' "$(win "$work/data.bin")" "$(win "$work/plain.out")"
  printf 'gunzip\t%s\t%s\n' "$(win "$work/missing.gz")" "$(win "$work/missing.out")"
  printf 'gunzip\t%s\t%s\t100000\n' "$(win "$work/data.txt.gz")" "$(win "$work/big.out")"
} >"$work/batch.txt"
"$SV_SOURCE_DIR/scripts/wine-run.sh" "$probe" batch "$(win "$work/batch.txt")" | tr -d '\r' >"$work/results.txt" ||
  { echo "the probe failed: $(cat "$work/results.txt")"; exit 1; }
# The result the n-th command printed.
result() { awk -v n="$1" '/^result=/ { r = substr($0, 8) } /^exit / { if ($2 == n) print r }' "$work/results.txt"; }

check "round trip gives 0" '[ "$(result 1)" = 0 ]'
check "round trip is byte-equal" 'cmp -s "$work/data.txt" "$work/out.txt"'
check "truncated stream gives 2048" '[ "$(result 2)" = 2048 ]'
check "truncated stream leaves no output" '[ ! -e "$work/cut.out" ]'
# A damaged stream must not replace an earlier good output.
check "failed unpack keeps the earlier file" '[ "$(result 3)" = 2048 ] && cmp -s "$work/data.txt" "$work/keep.txt"'
check "plain data is copied unchanged" '[ "$(result 4)" = 0 ] && cmp -s "$work/data.bin" "$work/plain.out"'
check "missing input gives 512 and no output" '[ "$(result 5)" = 512 ] && [ ! -e "$work/missing.out" ]'
check "output over the limit gives 2048 and no output" '[ "$(result 6)" = 2048 ] && [ ! -e "$work/big.out" ]'
check "no unpack leftovers" '[ -z "$(ls "$work" | grep -i part || true)" ]'
exit $fail
