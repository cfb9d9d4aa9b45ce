#!/usr/bin/env bash
# A converter's cost against the size of the folders it works in, beside the
# listing floor: one listing of such a folder (getdents64 of the whole
# folder, as `ls -f` takes it). Builds nothing: build first with
# -DQVX_BENCH=ON, which builds bench-bin/folder_bench (the clock) and
# bench-bin/io_floor beside BIN_DIR.
#
# Usage: bench/folders.sh [--quick] [-n FILES] [-r RUNS] [--cleared-runs RUNS]
#                         [--bulk SIZES] [--bulk-runs RUNS] [--dir DIR]
#                         [BIN_DIR [FAMILY]]
#        (BIN_DIR default build/bin; FAMILY vantor (default), surv or zeph)
#   -n FILES     the big folders' size (default 50,000 names)
#   -r RUNS      runs of each one-file figure and listing, taken in turn, and
#                arrivals of each --watch figure, over three starts of the
#                watch taken in turn (default 15)
#   --cleared-runs  the same for the rows whose source holds cleared print
#                files, which take seconds each at 50,000: runs, and
#                arrivals at one start of the watch (default 5)
#   --bulk SIZES print files per bulk run, comma-separated (default
#                2000,20000; "none" leaves bulk out): bench/converters.sh
#                --floor --against batch,held at each size
#   --bulk-runs  runs of the converter and of each floor at each size
#                (default 5)
#   --quick      a smoke run: -n 5000 -r 5 --cleared-runs 3 --bulk 200,2000
#                --bulk-runs 3
#   --dir DIR    where the folders are made (default a directory under
#                $TMPDIR or /tmp, removed afterwards); given, the big
#                folders stay there and a later run reuses them
# Folders, made once and reused by every run:
#   cases-N    N case files as a destination holds them after N-1
#              illustrations: N-1 names moved aside (the time in
#              hexadecimal, half an hour apart, all in the past) and
#              C_AUTO_C.ADV
#   other-N    N names that match no print file pattern (N0000001.DAT ...)
#   cleared-N  N names that match the family's pattern, each with its
#              archive attribute cleared as a converter clears it (by
#              qvxattrib -A): passed over, but looked at one by one
#   empty source and destination (the destination holds the last case
#   file, as after one illustration)
# Beside the listing floor, for the cleared source, the floor of a search
# that must know each file's archive attribute: one listing, and each
# file's status and the extended attributes that keep the bit
# (folder_bench attributes), taken --cleared-runs times.
# One print file (a sample that makes one C_AUTO_C.ADV) arrives by rename
# from a directory beside the source; after each run folder_bench deletes
# the name the converter moved aside, so every folder keeps its size, and
# checks that it did. The converters run with a state directory of their own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/lib.sh"

files=50000
runs=15
cleared_runs=5
bulk=2000,20000
bulk_runs=5
dir=""
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) files=5000 runs=5 cleared_runs=3 bulk=200,2000 bulk_runs=3 ;;
    -n) files=$2; shift ;;
    -r) runs=$2; shift ;;
    --cleared-runs) cleared_runs=$2; shift ;;
    --bulk) bulk=$2; shift ;;
    --bulk-runs) bulk_runs=$2; shift ;;
    --dir) dir=$2; shift ;;
    -h|--help) show_help; exit 0 ;;
    -*) echo "folders.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
  shift
done
bin_dir "$@"
shift "$taken"
family=${1:-vantor}
for count in "$files" "$runs" "$cleared_runs" "$bulk_runs"; do
  [[ "$count" =~ ^[1-9][0-9]*$ ]] || { echo "folders.sh: -n, -r, --cleared-runs and --bulk-runs take a count" >&2; exit 2; }
done
conv=$bin/${family}conv
# The clock beside BIN_DIR, or this tree's own, so that an older build (the
# "before" of a change) can be measured with it too.
clock=$bin/../bench-bin/folder_bench
[ -x "$clock" ] || clock=$root/build/bench-bin/folder_bench
[ -x "$conv" ] || { echo "no ${family}conv in $bin" >&2; exit 1; }
[ -x "$clock" ] || { echo "no folder_bench in $bin/../bench-bin or build/bench-bin (configure with -DQVX_BENCH=ON)" >&2; exit 1; }

# The print file, and the names of print files done with (printf formats).
case "$family" in
  vantor) print=WPUL0001 cleared='WPUL9%06d' cleared_glob='WPUL9*' ;;
  surv) print=WL0001.TXT cleared='WL9%06d.TXT' cleared_glob='WL9*.TXT' ;;
  zeph) print=ZEPHUL02.TXT cleared='ZC%06d.TXT' cleared_glob='ZC*.TXT' ;;
  *) echo "folders.sh: FAMILY is vantor, surv or zeph" >&2; exit 2 ;;
esac
print=$root/examples/print/$family/$print

if [ -n "$dir" ]; then
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  work=$(mktemp -d "$dir/run-XXXXXX")
else
  dir=$(mktemp -d "${TMPDIR:-/tmp}/folderbench-XXXXXX")
  work=$dir
fi
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/state" "$work/config" "$work/empty-source" "$work/empty-cases"
export XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config

# thousands N: N with its thousands marked (50,000).
thousands() { echo "$1" | sed ':a; s/\B[0-9]\{3\}\>/,&/; ta'; }

# names N FORMAT [FROM STEP]: N names, FORMAT applied to FROM + i * STEP.
names() { awk -v n="$1" -v f="$2" -v from="${3:-0}" -v step="${4:-1}" 'BEGIN { for (i = 1; i <= n; i++) printf f "\n", from + i * step }'; }

# fill KIND: the folder of N names of KIND, made unless an earlier run left
# it whole (its mark there and N names in it); prints its path.
fill() {
  local kind=$1 folder=$dir/$1-$files
  if [ -f "$folder.made" ] && [ "$("$clock" list "$folder" | cut -d' ' -f2)" = "$files" ]; then
    echo "$folder"
    return
  fi
  rm -rf "$folder" "$folder.made"
  mkdir "$folder"
  case "$kind" in
    cases)
      names $((files - 1)) '%x.ADV' $(($(date +%s) - files * 1800)) 1800 | (cd "$folder" && xargs -r touch --)
      touch "$folder/C_AUTO_C.ADV"
      ;;
    other) names "$files" 'N%07d.DAT' | (cd "$folder" && xargs -r touch --) ;;
    cleared)
      names "$files" "$cleared" | (cd "$folder" && xargs -r sh -c 'echo "done with" | tee -- "$@" >/dev/null' sh)
      "$bin/qvxattrib" -A "$folder/$cleared_glob" >/dev/null
      # The converter would take them all if the attribute did not hold.
      case "$("$bin/qvxattrib" "$folder/$(names 1 "$cleared")")" in
        A*) echo "folders.sh: the archive attribute cannot be cleared in $folder" >&2; exit 1 ;;
      esac
      ;;
  esac
  touch "$folder.made"
  echo "$folder"
}

# The rows and their folders: "LABEL|SOURCE|DESTINATION|SLOW", SLOW 1 for
# the cleared sources, which get --cleared-runs.
echo "making the folders of $files names in $dir" >&2
cases=$(fill cases)
other=$(fill other)
cleared_dir=$(fill cleared)
n_text=$(thousands "$files")
rows=(
  "empty|$work/empty-source|$work/empty-cases|0"
  "destination $n_text|$work/empty-source|$cases|0"
  "source $n_text other|$other|$work/empty-cases|0"
  "source $n_text cleared|$cleared_dir|$work/empty-cases|1"
  "both, source other|$other|$cases|0"
  "both, source cleared|$cleared_dir|$cases|1"
)
listed=("empty|$work/empty-source" "cases $n_text|$cases" "other $n_text|$other" "cleared $n_text|$cleared_dir")

# Each figure's runs land in $work/<what>-<row>, a line a run.
column() { cut -d' ' -f"$2" "$1"; }
ms() { awk -v s="$1" 'BEGIN { printf "%.3f", s * 1000 }'; }

printf '== %s beside the size of its folders: %s names, %d runs each (cleared: %d), in turn\n' "${family}conv" "$n_text" "$runs" "$cleared_runs"
printf '   %d cores, load average %s at the start\n' "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"

for ((r = 1; r <= runs; r++)); do
  for i in "${!listed[@]}"; do
    IFS='|' read -r _ folder <<<"${listed[$i]}"
    "$clock" list -r 1 "$folder" >>"$work/list-$i"
    # ls -f itself, its start and its output to /dev/null included.
    start=$EPOCHREALTIME
    ls -f "$folder" >/dev/null
    awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.6f\n", b - a }' >>"$work/ls-$i"
  done
  [ "$r" -le "$cleared_runs" ] && "$clock" attributes -r 1 "$cleared_dir" >>"$work/attributes"
  for i in "${!rows[@]}"; do
    IFS='|' read -r _ source destination slow <<<"${rows[$i]}"
    # A warm-up in the first round, but for the slow rows: the listing just
    # taken has warmed their folders, and the empty row, first, leaves the
    # empty destination its case file.
    if [ "$slow" -eq 0 ]; then
      "$clock" once -r 1 -w $((r == 1)) "$conv" "$print" "$source" "$destination" >>"$work/once-$i"
    elif [ "$r" -le "$cleared_runs" ]; then
      "$clock" once -r 1 -w 0 "$conv" "$print" "$source" "$destination" >>"$work/once-$i"
    fi
  done
done
watch_starts=$((runs < 3 ? runs : 3))
per_start=$(((runs + watch_starts - 1) / watch_starts))
for ((r = 1; r <= watch_starts; r++)); do
  for i in "${!rows[@]}"; do
    IFS='|' read -r _ source destination slow <<<"${rows[$i]}"
    if [ "$slow" -eq 0 ]; then
      "$clock" watch -r "$per_start" -w 1 "$conv" "$print" "$source" "$destination" >>"$work/watch-$i"
    elif [ "$r" -eq 1 ]; then
      # One start: its first look at the folders warms them as a warm-up would.
      "$clock" watch -r "$cleared_runs" -w 0 "$conv" "$print" "$source" "$destination" >>"$work/watch-$i"
    fi
  done
done

echo "listing floor: one listing (getdents64 of the whole folder, 32 KiB a read), ms; beside it ls -f, the program"
printf '  %-24s %9s %9s %9s %9s\n' folder median min max "ls -f"
for i in "${!listed[@]}"; do
  IFS='|' read -r label _ <<<"${listed[$i]}"
  column "$work/list-$i" 1 >"$work/col"
  read -r m lo hi < <(stats "$work/col")
  read -r lsm _ _ < <(stats "$work/ls-$i")
  printf '  %-24s %9s %9s %9s %9s\n' "$label" "$(ms "$m")" "$(ms "$lo")" "$(ms "$hi")" "$(ms "$lsm")"
  echo "$m" >"$work/floor-$i"
done
column "$work/attributes" 1 >"$work/col"
read -r m lo hi < <(stats "$work/col")
printf '  %-24s %9s %9s %9s\n' "cleared, with attributes" "$(ms "$m")" "$(ms "$lo")" "$(ms "$hi")"
echo "$m" >"$work/floor-attributes"
# The floor a row is set against: its big folder's listing, for both the
# mean of the two, so that reading each once counts 2.
floor_of() {
  local cases_l other_l cleared_l
  cases_l=$(cat "$work/floor-1") other_l=$(cat "$work/floor-2") cleared_l=$(cat "$work/floor-3")
  case "$1" in
    0) echo 0 ;;
    1) echo "$cases_l" ;;
    2) echo "$other_l" ;;
    3) echo "$cleared_l" ;;
    4) awk -v a="$cases_l" -v b="$other_l" 'BEGIN { print (a + b) / 2 }' ;;
    5) awk -v a="$cases_l" -v b="$cleared_l" 'BEGIN { print (a + b) / 2 }' ;;
  esac
}

# report WHAT TITLE: the table of one kind of figure, each row's median,
# min, max and median processor time, the median above the empty row's in
# listings of the big folder, and the median over the empty row's.
report() {
  local what=$1 title=$2 empty=""
  echo "$title"
  printf '  %-24s %9s %9s %9s %10s' folders median min max processor
  [ "$what" = watch ] && printf ' %9s' busy
  printf ' %10s %9s\n' listings "x empty"
  for i in "${!rows[@]}"; do
    IFS='|' read -r label _ _ <<<"${rows[$i]}"
    column "$work/$what-$i" 1 >"$work/col"
    read -r m lo hi < <(stats "$work/col")
    column "$work/$what-$i" 2 >"$work/col"
    read -r cpu _ _ < <(stats "$work/col")
    [ -n "$empty" ] || empty=$m
    printf '  %-24s %9s %9s %9s %10s' "$label" "$(ms "$m")" "$(ms "$lo")" "$(ms "$hi")" "$(ms "$cpu")"
    if [ "$what" = watch ]; then
      column "$work/$what-$i" 3 >"$work/col"
      read -r busy _ _ < <(stats "$work/col")
      printf ' %9s' "$(ms "$busy")"
    fi
    awk -v m="$m" -v e="$empty" -v l="$(floor_of "$i")" \
      'BEGIN { if (l > 0) printf " %10.2f", (m - e) / l; else printf " %10s", "-"; printf " %9.2f\n", m / e }'
  done
}
report once "one-file run: from the start of the converter to its end, ms"
# The cleared rows beside the floor of a search that reads each file's
# attributes (for both, the mean of it and the destination's listing).
median() { column "$1" 1 >"$work/col"; stats "$work/col" | cut -d' ' -f1; }
awk -v e="$(median "$work/once-0")" -v s="$(median "$work/once-3")" -v b="$(median "$work/once-5")" \
  -v a="$(cat "$work/floor-attributes")" -v c="$(cat "$work/floor-1")" 'BEGIN {
    printf "  the cleared rows above the empty run, in floors of a listing with each file'"'"'s attributes:"
    printf " source %.2f, both %.2f\n", (s - e) / a, (b - e) / ((a + c) / 2) }'
report watch "--watch: from the rename into the source until C_AUTO_C.ADV is in place (inotify on the destination), ms"
printf '   load average %s at the end\n' "$(cut -d' ' -f1-3 /proc/loadavg)"

[ "$bulk" = none ] && exit 0
# Bulk: bench/converters.sh against the batch floor, and the per-file cost
# from its medians.
: >"$work/bulk"
for n in ${bulk//,/ }; do
  "$root/bench/converters.sh" --floor --against batch,held -n "$n" -r "$bulk_runs" "$bin" "$family" | tee "$work/bulk-out"
  # Per print file from the medians, and each floor's ratios.
  awk -v n="$n" -v c="${family}conv" '
    $1 == c && $2 == "median" { conv = $3 }
    $1 == "io_floor" && $3 == "median" { floor[$2] = $4 }
    $1 == "ratio" { w = "(" $4 ")"; ratio[w] = $7; lo[w] = $12; hi[w] = $14; sub(/,/, "", lo[w]); sub(/\)/, "", hi[w]) }
    END {
      printf "%d %.1f", n, conv / n * 1e6
      for (i = 1; i <= 2; i++) { w = i == 1 ? "(batch)" : "(held)"; printf " %.1f %s %s %s", floor[w] / n * 1e6, ratio[w], lo[w], hi[w] }
      printf "\n"
    }' "$work/bulk-out" >>"$work/bulk"
done
echo "bulk: per print file, beside the batch and the held floor (converters.sh --floor --against batch,held, $bulk_runs runs each)"
printf '  %-12s %12s %12s %7s %14s %12s %7s %14s\n' "print files" converter "batch floor" ratio "run by run" "held floor" ratio "run by run"
while read -r n c f ratio lo hi hf hratio hlo hhi; do
  printf '  %-12s %9s us %9s us %7s %14s %9s us %7s %14s\n' "$(thousands "$n")" "$c" "$f" "$ratio" "$lo to $hi" "$hf" "$hratio" "$hlo to $hhi"
done <"$work/bulk"
awk 'NR == 1 { first = $2; n1 = $1 } { last = $2; n = $1 }
  END { if (NR > 1) printf "  per file at %d against %d: %.2f\n", n, n1, last / first }' "$work/bulk"
