#!/usr/bin/env bash
# zephconv on a directory of 1,000 ZEPH print files (the samples in
# examples/print/zeph, copied in turn: ordinary life, two-part, split-dollar
# and executive-bonus tables), timed with hyperfine, then once more under
# /usr/bin/time -v for the peak memory. Builds nothing.
#
# Usage: bench/zeph/run.sh [BIN_DIR]   (default build/bin)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
conv=$bin/zephconv
[ -x "$conv" ] || { echo "no zephconv in $bin" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is missing (apt-get install -y hyperfine)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zephbench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/template"
samples=("$root"/examples/print/zeph/*.TXT)
for i in $(seq 1 1000); do
  cp "${samples[$(( (i - 1) % ${#samples[@]} ))]}" "$work/template/$(printf 'Z%07d.TXT' "$i")"
done
echo "1000 print files, $(du -sh "$work/template" | cut -f1) in $work/template"

# zephconv deletes each print file it converts and moves the earlier case
# file aside, so every run starts from a fresh copy and an empty destination.
prepare="rm -rf '$work/in' '$work/out' && cp -r '$work/template' '$work/in' && mkdir '$work/out'"
hyperfine --warmup 1 --runs 10 --prepare "$prepare" "'$conv' '$work/in' '$work/out/' </dev/null >/dev/null"

eval "$prepare"
/usr/bin/time -v "$conv" "$work/in" "$work/out/" </dev/null >/dev/null 2>"$work/time.txt"
grep -E 'Elapsed|Maximum resident' "$work/time.txt"
echo "case files written: $(ls "$work/out" | wc -l), print files left: $(ls "$work/in" | wc -l)"
