#!/usr/bin/env bash
# Builds the package and runs its main job on the bundled sample data: each
# converter on a copy of the sample print files, then the case files shown
# with casedump.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh cmake ninja-build g++
cmake -S . -B build -G Ninja -DQVX_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)"
bin=$PWD/build/bin
work=$(mktemp -d "${TMPDIR:-/tmp}/qvx-demo-XXXXXX")
echo "Working in $work (the converters delete the print files they finish)"
for conv in vantorconv survconv zephconv; do
  family=${conv%conv}
  [ -x "$bin/$conv" ] && [ -d "examples/print/$family" ] || continue
  mkdir -p "$work/$family/in" "$work/$family/cases"
  cp examples/print/"$family"/* "$work/$family/in/"
  echo
  echo "===== $conv $work/$family/in $work/$family/cases/"
  "$bin/$conv" /VER "$work/$family/in" "$work/$family/cases/" </dev/null || true
  for f in "$work/$family/cases"/*; do
    [ -f "$f" ] && "$bin/casedump" "$f"
  done
done
