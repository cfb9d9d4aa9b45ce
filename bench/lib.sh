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
