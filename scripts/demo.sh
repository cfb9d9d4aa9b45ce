#!/usr/bin/env bash
# Builds the package and runs its main job on the bundled sample data.
#
# On a terminal: the program menus on the demo install (examples/install),
# whose items run the three converters on copies of the sample print files
# and show the case files. Otherwise (a pipe, CI): each converter on a copy of
# the sample print files, then the case files shown with casedump. Every
# program is built, so `cmake --install build` and `cpack` work afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh cmake ninja-build g++
# A build tree made by the test command is reused as it is; a new one needs no
# test libraries.
[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DQVX_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)"
bin=$PWD/build/bin
work=$(mktemp -d "${TMPDIR:-/tmp}/qvx-demo-XXXXXX")

if [ -t 0 ] && [ -t 1 ]; then
  examples/install/setup.sh "$work"
  echo "Demo install in $work: drive D: is that folder, drive A: is $work/floppy."
  echo "To put the policy diskette in drive A:, copy a case file there: cp $work/cases/vantor/C_AUTO_C.ADV $work/floppy/"
  sleep 2
  cd "$work"
  status=0
  QVXMOUNT="A=$work/floppy;C=/;D=$work" QVX="$work" PATH="$bin:$PATH" "$work/START" || status=$?
  echo "The menus ended with exit code $status; the demo files stay in $work."
  exit 0
fi

for family in vantor surv zeph; do
  mkdir -p "$work/print/$family" "$work/cases/$family"
  cp examples/print/"$family"/* "$work/print/$family/"
done
echo "Working in $work (the converters delete the print files they finish)"
for conv in vantorconv survconv zephconv; do
  family=${conv%conv}
  echo
  echo "===== $conv $work/print/$family $work/cases/$family/"
  "$bin/$conv" /VER "$work/print/$family" "$work/cases/$family/" </dev/null || true
  for f in "$work/cases/$family"/*; do
    [ -f "$f" ] && "$bin/casedump" "$f"
  done
done
