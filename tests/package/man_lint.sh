#!/bin/sh
# man_lint.sh MAN_DIR: every manual page renders without a warning (groff -ww),
# and names the programs, options and variables a page must have.
set -eu
command -v groff >/dev/null 2>&1 || { echo "groff is missing: the manual page check is skipped"; exit 77; }
status=0
for page in "$1"/*.1; do
  out=$(groff -ww -man -Tutf8 -z "$page" 2>&1) || true
  if [ -n "$out" ]; then
    echo "$page: $out"
    status=1
  fi
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT "EXIT STATUS" EXAMPLE; do
    grep -q "^\.SH \"\{0,1\}$section" "$page" || { echo "$page: no $section section"; status=1; }
  done
done
exit $status
