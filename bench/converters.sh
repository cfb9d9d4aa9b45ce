#!/usr/bin/env bash
# Each converter on a directory of 1,000 print files (its samples from
# examples/print/<family> copied in turn, named to its input patterns), timed
# with hyperfine, then once more under /usr/bin/time -v for the peak memory.
# Builds nothing.
#
# Usage: bench/converters.sh [BIN_DIR [FAMILY...]]   (default build/bin; vantor surv zeph)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
shift || true
families=("$@")
[ ${#families[@]} -gt 0 ] || families=(vantor surv zeph)
command -v hyperfine >/dev/null || { echo "hyperfine is missing (apt-get install -y hyperfine)" >&2; exit 1; }

for family in "${families[@]}"; do
  conv=$bin/${family}conv
  [ -x "$conv" ] || { echo "no ${family}conv in $bin" >&2; exit 1; }
  work=$(mktemp -d "${TMPDIR:-/tmp}/${family}bench-XXXXXX")
  mkdir -p "$work/template"
  samples=("$root"/examples/print/"$family"/*)
  for i in $(seq 1 1000); do
    sample=${samples[$(( (i - 1) % ${#samples[@]} ))]}
    name=$(basename "$sample")
    ext=""
    [[ "$name" == *.* ]] && ext=".${name##*.}"
    # The sample's first four characters keep the name within the patterns
    # (WPUL*, WPSP*, WL*.TXT, *.TXT).
    cp "$sample" "$work/template/$(printf '%s%04d%s' "${name:0:4}" "$i" "$ext")"
  done
  echo "== ${family}conv: 1000 print files, $(du -sh "$work/template" | cut -f1)"

  # A converter deletes each print file it converts and moves the earlier case
  # file aside, so every run starts from a fresh copy and an empty destination.
  prepare="rm -rf '$work/in' '$work/out' && cp -r '$work/template' '$work/in' && mkdir '$work/out'"
  hyperfine --warmup 1 --runs 10 --prepare "$prepare" "'$conv' '$work/in' '$work/out/' </dev/null >/dev/null"

  eval "$prepare"
  /usr/bin/time -v "$conv" "$work/in" "$work/out/" </dev/null >/dev/null 2>"$work/time.txt"
  grep -E 'Elapsed|Maximum resident' "$work/time.txt"
  echo "case files written: $(ls "$work/out" | wc -l), print files left: $(ls "$work/in" | wc -l)"
  rm -rf "$work"
done
