#!/usr/bin/env bash
# vantorconv on a directory of 1,000 print files (the samples in
# examples/print/vantor copied in turn: single premium, both Vantor layouts,
# split dollar and executive bonus), timed with hyperfine, then once more
# under /usr/bin/time -v for the peak memory. Builds nothing.
#
# Usage: bench/vantor/run.sh [BIN_DIR]   (default build/bin)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
conv=$bin/vantorconv
[ -x "$conv" ] || { echo "no vantorconv in $bin" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is missing (apt-get install -y hyperfine)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vantorbench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/template"
samples=("$root"/examples/print/vantor/WP*)
for i in $(seq 1 1000); do
  sample=${samples[$(( (i - 1) % ${#samples[@]} ))]}
  prefix=$(basename "$sample" | cut -c1-4)  # WPUL or WPSP: the converter's patterns
  cp "$sample" "$work/template/$(printf '%s%04d' "$prefix" "$i")"
done
echo "1000 print files, $(du -sh "$work/template" | cut -f1) in $work/template"

# vantorconv deletes each print file it converts and moves the earlier case
# file aside, so every run starts from a fresh copy and an empty destination.
prepare="rm -rf '$work/in' '$work/out' && cp -r '$work/template' '$work/in' && mkdir '$work/out'"
hyperfine --warmup 1 --runs 10 --prepare "$prepare" "'$conv' '$work/in' '$work/out/' </dev/null >/dev/null"

eval "$prepare"
/usr/bin/time -v "$conv" "$work/in" "$work/out/" </dev/null >/dev/null 2>"$work/time.txt"
grep -E 'Elapsed|Maximum resident' "$work/time.txt"
echo "case files written: $(ls "$work/out" | wc -l), print files left: $(ls "$work/in" | wc -l)"
