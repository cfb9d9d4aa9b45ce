#!/usr/bin/env bash
# Builds and runs every test: the normal build with warnings as errors, the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer, and each
# fuzz target for a short run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh cmake ninja-build g++ libgtest-dev libbenchmark-dev tmux clang libclang-rt-14-dev attr groff-base \
  e2fsprogs mount lintian dpkg-dev file libxml2-utils librsvg2-bin
jobs=$(nproc)
fuzz_seconds=${QVX_FUZZ_SECONDS:-20}

echo "== build and test"
cmake -S . -B build -G Ninja -DQVX_WERROR=ON -DQVX_BENCH=ON -DQVX_TESTS=ON
cmake --build build -j "$jobs"
# The tests have a home of their own: run from one that holds a date offset
# and a run log, the suite passes and leaves that home as it was.
home=$(mktemp -d)
env -u XDG_STATE_HOME HOME="$home" build/bin/leadbook SETDATE 1990 7 4
printf '%s\n' '2000-01-01 00:00:00 +0000 program run' '' >"$home/.local/state/qvx/menu.log"
before=$(cd "$home" && find . -exec ls -ld --time-style=full-iso {} + | sort && find . -type f -exec sha256sum {} + | sort)
env -u XDG_STATE_HOME -u XDG_CONFIG_HOME -u XDG_RUNTIME_DIR HOME="$home" \
  ctest --test-dir build --output-on-failure -j "$jobs"
after=$(cd "$home" && find . -exec ls -ld --time-style=full-iso {} + | sort && find . -type f -exec sha256sum {} + | sort)
[ "$before" = "$after" ] || { echo "the tests changed the home they were run from:"; diff <(echo "$before") <(echo "$after"); exit 1; }
rm -rf "$home"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DQVX_WERROR=ON -DQVX_SANITIZE=ON -DQVX_TESTS=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== fuzz targets, ${fuzz_seconds}s each"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQVX_WERROR=ON -DQVX_FUZZ=ON -DQVX_TESTS=OFF
cmake --build build-fuzz -j "$jobs"
for target in build-fuzz/fuzz-bin/*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  work=$(mktemp -d)
  seeds=()
  for dir in fuzz/*/"corpus-${name}" examples; do [ -d "$dir" ] && seeds+=("$dir"); done
  echo "-- $name"
  "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "$work" "${seeds[@]}" 2>&1 | tail -n 4
  rm -rf "$work"
done
echo "== all tests passed"
