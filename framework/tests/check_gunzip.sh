#!/usr/bin/env bash
# GunzipFile against gzip: round trip, a truncated stream, plain data, missing input and
# the size limit. usage: check_gunzip.sh <kwf_util_probe.exe>
set -euo pipefail
probe=$1
export SV_BUILD=${SV_BUILD:-$SV_BINARY_DIR}
run() { "$SV_SOURCE_DIR/scripts/wine-run.sh" "$probe" "$@"; }
win() { local p=$1; echo "Z:${p//\//\\}"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; fail=1; fi; }
result() { run gunzip "$@" | tr -d '\r' | sed -n 's/^result=//p'; }

head -c 200000 /dev/urandom > "$work/data.bin"
base64 "$work/data.bin" >> "$work/data.txt"
gzip -c "$work/data.txt" > "$work/data.txt.gz"

r=$(result "$(win "$work/data.txt.gz")" "$(win "$work/out.txt")")
check "round trip gives 0" '[ "$r" = 0 ]'
check "round trip is byte-equal" 'cmp -s "$work/data.txt" "$work/out.txt"'

size=$(stat -c %s "$work/data.txt.gz")
head -c $((size / 2)) "$work/data.txt.gz" > "$work/cut.gz"
r=$(result "$(win "$work/cut.gz")" "$(win "$work/cut.out")")
check "truncated stream gives 2048" '[ "$r" = 2048 ]'
check "truncated stream leaves no output" '[ ! -e "$work/cut.out" ]'

# A damaged stream must not replace an earlier good output.
cp "$work/data.txt" "$work/keep.txt"
r=$(result "$(win "$work/cut.gz")" "$(win "$work/keep.txt")")
check "failed unpack keeps the earlier file" '[ "$r" = 2048 ] && cmp -s "$work/data.txt" "$work/keep.txt"'

r=$(result "$(win "$work/data.bin")" "$(win "$work/plain.out")")
check "plain data is copied unchanged" '[ "$r" = 0 ] && cmp -s "$work/data.bin" "$work/plain.out"'

r=$(result "$(win "$work/missing.gz")" "$(win "$work/missing.out")")
check "missing input gives 512 and no output" '[ "$r" = 512 ] && [ ! -e "$work/missing.out" ]'

r=$(result "$(win "$work/data.txt.gz")" "$(win "$work/big.out")" 100000)
check "output over the limit gives 2048 and no output" '[ "$r" = 2048 ] && [ ! -e "$work/big.out" ]'

check "no unpack leftovers" '[ -z "$(ls "$work" | grep -i part || true)" ]'
exit $fail
