#!/usr/bin/env bash
# Builds the package and runs its main job on the bundled sample data.
#
# On a terminal: the program menus on the demo install (examples/install),
# whose items run the three converters on copies of the sample print files
# and show the case files. Otherwise (a pipe, CI): each converter on a copy of
# the sample print files, then the case files shown with casedump, then a
# converter's --watch: started, a print file dropped in and converted, and
# stopped with SIGTERM. Every program is built, so `cmake --install build`
# and `cpack` work afterwards.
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

# Hands-free: a converter watching a folder, as the user service runs it.
mkdir -p "$work/watch/print" "$work/watch/cases"
echo
echo "===== vantorconv --watch $work/watch/print $work/watch/cases/ (in the background)"
"$bin/vantorconv" --watch "$work/watch/print" "$work/watch/cases/" </dev/null &
watcher=$!
sleep 1
echo "----- a print file dropped into $work/watch/print"
cp examples/print/vantor/WPUL0002 "$work/watch/print/"
for _ in $(seq 50); do [ -e "$work/watch/print/WPUL0002" ] || break; sleep 0.1; done
sleep 0.2
echo "----- the watched folder now holds: $(ls "$work/watch/print" | wc -l) files; the case files:"
ls "$work/watch/cases"
echo "----- SIGTERM ends the watch"
kill -TERM "$watcher"
status=0
wait "$watcher" || status=$?
echo "----- the watch ended with exit status $status"
