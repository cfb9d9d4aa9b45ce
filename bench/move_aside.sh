#!/usr/bin/env bash
# Moving an earlier case file aside when the names ahead of the clock are
# taken: a destination that holds COUNT names in hexadecimal from the current
# time on (as thousands of earlier runs within a day leave them) and a
# C_AUTO_C.ADV, and one print file to convert. Prints the time of each of
# five runs of vantorconv. Builds nothing.
#
# Usage: bench/move_aside.sh [BIN_DIR [COUNT]]   (default build/bin, 50000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
count=${2:-50000}
work=$(mktemp -d "${TMPDIR:-/tmp}/asidebench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/cases" "$work/state"

now=$(date +%s)
# A minute's margin: the names must still lie ahead of the clock when the
# runs start.
python3 - "$work/cases" "$((now - 60))" "$count" <<'EOF'
import os, sys
d, start, n = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for i in range(n):
    open(os.path.join(d, "%x.ADV" % (start + i)), "w").close()
EOF
echo "== vantorconv, $count names taken ahead of the clock"
for run in 1 2 3 4 5; do
  cp "$root/examples/print/vantor/WPUL0001" "$work/in/WPUL0001"
  echo "earlier case" > "$work/cases/C_AUTO_C.ADV"
  start=$(date +%s%N)
  XDG_STATE_HOME="$work/state" "$bin/vantorconv" "$work/in" "$work/cases/" </dev/null >/dev/null || true
  end=$(date +%s%N)
  echo "run $run: $(( (end - start) / 1000000 )) ms"
done
