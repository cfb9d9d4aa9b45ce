# What the bench scripts share; sourced, not run.

# need COMMAND PACKAGE: stops with the package to install when COMMAND is
# missing.
need() { command -v "$1" >/dev/null || { echo "$1 is missing (apt-get install -y $2)" >&2; exit 1; }; }

# stats FILE: "median min max" of the numbers in FILE, one a line, to six
# significant digits (a millisecond in seconds keeps its microseconds).
stats() {
  sort -g "$1" | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.6g %.6g %.6g\n", m, v[1], v[NR] }'
}

# show_help: the comment at the top of the script, down to `set -euo`.
show_help() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; }

# bin_dir [BIN_DIR] [FAMILY...]: the package's programs in `bin` (BIN_DIR,
# which may be left out before the families; default build/bin), and in
# `taken` how many arguments that took (0 or 1).
bin_dir() {
  case "${1:-}" in
    vantor|surv|zeph|"") bin=$root/build/bin taken=0 ;;
    *) bin=$1 taken=1 ;;
  esac
  bin=$(cd "$bin" && pwd)
}
