#!/usr/bin/env bash
# The three converters on directories of print files made from their samples
# in examples/print/<family> (copied in turn, named to the converter's input
# patterns). Builds nothing: build first with -DQVX_BENCH=ON, which also
# builds bench-bin/io_floor beside BIN_DIR.
#
# Usage: bench/converters.sh [MODE] [-n N] [-r RUNS] [--against FLOOR]
#                            [BIN_DIR [FAMILY...]]
#        (BIN_DIR default build/bin; FAMILY vantor, surv, zeph)
# Modes:
#   (none)      each converter on N (1,000) print files under hyperfine, then
#               once under /usr/bin/time -v for the peak memory
#   --floor     side by side with io_floor, the file system work a conversion
#               cannot avoid: N (2,000) print files, RUNS (11) runs of the
#               converter and of io_floor taken in turn, each on a fresh copy;
#               prints the median, min and max of each (and its median
#               processor time), the ratio of the medians and the range of
#               the run-by-run ratios; io_floor writes as many case files
#               for each print file as the converter does for its sample.
#               --against says which floor: "file" (the default: each case
#               file synced and placed before the next), "batch" (io_floor
#               --batch: one sync for many case files), "held" (the batch
#               floor with the print files held as a converter holds them
#               beside other runs: io_floor --batch --held), "both" (file and
#               batch), "all" (the three) or a list of them (batch,held);
#               with more than one, the programs run in turn and each floor
#               gets its ratio
#   --memory    peak resident memory of each converter at N = 100, 1,000 and
#               10,000 print files (-n gives other sizes, comma-separated)
#   --syscalls  system calls per print file under strace -c -f, for the
#               converter and for io_floor, on N (1,000) print files
#               (--against batch or held: that floor)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/lib.sh"

mode=time
files=""
runs=11
against=file
while [ $# -gt 0 ]; do
  case "$1" in
    --floor) mode=floor ;;
    --memory) mode=memory ;;
    --syscalls) mode=syscalls ;;
    -n) files=$2; shift ;;
    -r) runs=$2; shift ;;
    --against)
      against=$2; shift
      [[ "$against" =~ ^(both|all|(file|batch|held)(,(file|batch|held))*)$ ]] || { echo "converters.sh: --against takes file, batch, held, both, all or a list (batch,held)" >&2; exit 2; }
      ;;
    -h|--help) show_help; exit 0 ;;
    -*) echo "converters.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
  shift
done
bin_dir "$@"
shift "$taken"
families=("$@")
[ ${#families[@]} -gt 0 ] || families=(vantor surv zeph)
floor=$bin/../bench-bin/io_floor

# floor_args WAY: io_floor's options for the per-file or the batch floor
# (with the list of print files that hold two illustrations), in fargs.
floor_args() {
  fargs=()
  case "$1" in
    batch|both) fargs+=(--batch) ;;
    held|all) fargs+=(--batch --held) ;;
  esac
  fargs+=(--two "$work/template.two")
}

patterns() {
  case "$1" in
    vantor) echo "WPUL* WPSP*" ;;
    surv) echo "WL*.TXT" ;;
    zeph) echo "*.TXT" ;;
  esac
}

# case_files SAMPLE: how many case files the converter writes for the
# sample (two when it holds a split-dollar part besides the illustration).
case_files() {
  local scratch
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/cases-XXXXXX")
  mkdir "$scratch/in" "$scratch/out"
  cp "$1" "$scratch/in/"
  "$conv" "$scratch/in" "$scratch/out/" </dev/null >/dev/null 2>&1 || true
  find "$scratch/out" -type f | wc -l
  rm -rf "$scratch"
}

# make_template FAMILY N DIR: N print files in DIR, the family's samples in
# turn. The sample's first four characters keep each name within the
# patterns (WPUL*, WPSP*, WL*.TXT, *.TXT). One tee per sample writes all its
# copies. DIR.two names the print files that give two case files, so that
# io_floor writes as many as the converter does.
make_template() {
  local family=$1 n=$2 dir=$3
  local samples=("$root"/examples/print/"$family"/*)
  mkdir -p "$dir"
  : >"$dir.two"
  local k
  for k in "${!samples[@]}"; do
    local sample=${samples[$k]} name ext=""
    name=$(basename "$sample")
    [[ "$name" == *.* ]] && ext=".${name##*.}"
    local i names=()
    for ((i = k + 1; i <= n; i += ${#samples[@]})); do names+=("$dir/$(printf '%s%04d%s' "${name:0:4}" "$i" "$ext")"); done
    [ ${#names[@]} -gt 0 ] || continue
    printf '%s\0' "${names[@]}" | xargs -0 sh -c 'tee "$@" <"$0" >/dev/null' "$sample"
    if [ "$(case_files "$sample")" -ge 2 ]; then printf '%s\n' "${names[@]##*/}" >>"$dir.two"; fi
  done
}

# fresh WORK: WORK/in a copy of WORK/template, WORK/out empty.
fresh() {
  rm -rf "$1/in" "$1/out"
  cp -r "$1/template" "$1/in"
  mkdir "$1/out"
}

# "WALL CPU": seconds a command took by bash's own clock, and the processor
# seconds (user + system) it used. The processor time leaves out the waits
# for the disk, which vary most on a busy machine, and so shows the
# program's own work more steadily.
timed() {
  local start=$EPOCHREALTIME
  /usr/bin/time -f '%U %S' -o "$work/cpu.txt" "$@" </dev/null >/dev/null
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" '{ printf "%.4f %.2f\n", b - a, $1 + $2 }' "$work/cpu.txt"
}

check_result() {
  local work=$1 family=$2
  local left
  left=$(find "$work/in" -type f | wc -l)
  [ "$left" -eq 0 ] || { echo "${family}: $left print files were not converted" >&2; exit 1; }
}

for family in "${families[@]}"; do
  conv=$bin/${family}conv
  [ -x "$conv" ] || { echo "no ${family}conv in $bin" >&2; exit 1; }
  work=$(mktemp -d "${TMPDIR:-/tmp}/${family}bench-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  read -r -a pats <<<"$(patterns "$family")"

  case "$mode" in
    time)
      need hyperfine hyperfine
      n=${files:-1000}
      make_template "$family" "$n" "$work/template"
      echo "== ${family}conv: $n print files, $(du -sh "$work/template" | cut -f1)"
      # A converter deletes each print file it converts and moves the earlier
      # case file aside, so every run starts from a fresh copy.
      hyperfine --warmup 1 --runs 10 --prepare "rm -rf '$work/in' '$work/out' && cp -r '$work/template' '$work/in' && mkdir '$work/out'" \
        "'$conv' '$work/in' '$work/out/' </dev/null >/dev/null"
      fresh "$work"
      /usr/bin/time -v "$conv" "$work/in" "$work/out/" </dev/null >/dev/null 2>"$work/time.txt"
      grep -E 'Elapsed|Maximum resident' "$work/time.txt"
      ;;

    floor)
      [ -x "$floor" ] || { echo "no io_floor in $bin/../bench-bin (configure with -DQVX_BENCH=ON)" >&2; exit 1; }
      n=${files:-2000}
      make_template "$family" "$n" "$work/template"
      case "$against" in
        both) ways=(file batch) ;;
        all) ways=(file batch held) ;;
        *) IFS=, read -r -a ways <<<"$against" ;;
      esac
      : >"$work/conv.txt"
      : >"$work/conv-cpu.txt"
      for way in "${ways[@]}"; do : >"$work/$way.txt"; : >"$work/$way-cpu.txt"; : >"$work/$way-ratio.txt"; done
      # One warm-up of each, then the runs in turn, so a slow spell of the
      # machine falls on all.
      fresh "$work"; timed "$conv" "$work/in" "$work/out/" >/dev/null
      for way in "${ways[@]}"; do floor_args "$way"; fresh "$work"; timed "$floor" "${fargs[@]}" "$work/in" "$work/out" "${pats[@]}" >/dev/null; done
      for ((r = 1; r <= runs; r++)); do
        fresh "$work"; read -r c cc < <(timed "$conv" "$work/in" "$work/out/"); check_result "$work" "$family"
        echo "$c" >>"$work/conv.txt"
        echo "$cc" >>"$work/conv-cpu.txt"
        for way in "${ways[@]}"; do
          floor_args "$way"
          fresh "$work"; read -r f fc < <(timed "$floor" "${fargs[@]}" "$work/in" "$work/out" "${pats[@]}"); check_result "$work" "$family"
          echo "$f" >>"$work/$way.txt"
          echo "$fc" >>"$work/$way-cpu.txt"
          awk -v c="$c" -v f="$f" 'BEGIN { printf "%.4f\n", c / f }' >>"$work/$way-ratio.txt"
        done
      done
      read -r cm cmin cmax < <(stats "$work/conv.txt")
      read -r ccm _ _ < <(stats "$work/conv-cpu.txt")
      printf '== %s: %d print files, %d runs each, in turn\n' "${family}conv" "$n" "$runs"
      printf '  %-18s median %8.3f s  min %8.3f s  max %8.3f s  (processor %.2f s)\n' "${family}conv" "$cm" "$cmin" "$cmax" "$ccm"
      for way in "${ways[@]}"; do
        read -r fm fmin fmax < <(stats "$work/$way.txt")
        read -r _ rmin rmax < <(stats "$work/$way-ratio.txt")
        read -r fcm _ _ < <(stats "$work/$way-cpu.txt")
        printf '  %-18s median %8.3f s  min %8.3f s  max %8.3f s  (processor %.2f s)\n' "io_floor ($way)" "$fm" "$fmin" "$fmax" "$fcm"
        awk -v c="$cm" -v f="$fm" -v lo="$rmin" -v hi="$rmax" -v w="$way" \
          'BEGIN { printf "  ratio to the %s floor: medians %.3f (run by run: min %.3f, max %.3f)\n", w, c / f, lo, hi }'
      done
      ;;

    memory)
      sizes=${files:-100,1000,10000}
      printf '== %s: peak resident memory\n' "${family}conv"
      for n in ${sizes//,/ }; do
        rm -rf "$work/template"
        make_template "$family" "$n" "$work/template"
        fresh "$work"
        /usr/bin/time -f '%M' -o "$work/rss.txt" "$conv" "$work/in" "$work/out/" </dev/null >/dev/null
        check_result "$work" "$family"
        awk -v n="$n" '{ printf "  %6d print files  %6d KiB  (%.2f MiB)\n", n, $1, $1 / 1024 }' "$work/rss.txt"
      done
      ;;

    syscalls)
      need strace strace
      [ -x "$floor" ] || { echo "no io_floor in $bin/../bench-bin (configure with -DQVX_BENCH=ON)" >&2; exit 1; }
      n=${files:-1000}
      make_template "$family" "$n" "$work/template"
      fresh "$work"
      strace -c -f -o "$work/conv.strace" "$conv" "$work/in" "$work/out/" </dev/null >/dev/null
      check_result "$work" "$family"
      fresh "$work"
      floor_args "${against%%,*}"
      strace -c -f -o "$work/floor.strace" "$floor" "${fargs[@]}" "$work/in" "$work/out" "${pats[@]}" </dev/null >/dev/null
      check_result "$work" "$family"
      printf '== %s: system calls per print file (%d files; failed calls in brackets)\n' "${family}conv" "$n"
      # strace -c rows: % time, seconds, usecs/call, calls, [errors,] syscall.
      awk -v n="$n" '
        FNR == 1 { which = (FILENAME ~ /conv.strace$/) ? "c" : "f" }
        $1 ~ /^[0-9.]+$/ && NF >= 5 && $NF != "total" {
          name = $NF; calls[which, name] = $4; errs[which, name] = (NF == 6 ? $5 : 0); seen[name] = 1
        }
        END {
          printf "  %-18s %16s %16s\n", "call", "converter", "io_floor"
          for (s in seen) {
            c = calls["c", s] / n; f = calls["f", s] / n
            if (c < 0.05 && f < 0.05) continue
            printf "  %-18s %9.2f (%4.2f) %9.2f (%4.2f)\n", s, c, errs["c", s] / n, f, errs["f", s] / n | "sort -k2 -g -r"
          }
          close("sort -k2 -g -r")
          for (s in seen) { tc += calls["c", s]; tf += calls["f", s] }
          printf "  %-18s %9.2f        %9.2f\n", "all", tc / n, tf / n
        }' "$work/conv.strace" "$work/floor.strace"
      ;;
  esac
  rm -rf "$work"
  trap - EXIT
done
