#!/bin/bash
# The comparison benchmark: two totals files of PCS PCs (the collection of
# the merge benchmark and its merged copy, and its first part against the
# whole) compared with quorvanta-cli compare, timed against loading both
# files (quorvanta-cli list loads a totals file whole and prints its short
# program list).
#
#   bench/compare_bench.sh [BUILD_DIR] [PCS] [WORK_DIR]
#
# Runs bench/merge_bench.sh first when WORK_DIR (default
# BUILD_DIR/merge-bench-PCS) lacks its files. RUNS (default 3, the best counts).
# PAIRS="OLD NEW;OLD NEW" compares those files instead (with the master
# lists of HOME_DIR, default WORK_DIR/home), e.g. two rounds of 1,000,000
# PCs; the PC table goes to a pipe. The peak memory is also given against
# the larger of the two files (goal: below one file's size).
set -euo pipefail

BUILD=${1:-build}
PCS=${2:-100000}
WORK=${3:-$BUILD/merge-bench-$PCS}
RUNS=${RUNS:-3}
CLI=$BUILD/bin/quorvanta-cli
HOME_DIR=${HOME_DIR:-$WORK/home}
if [ -z "${PAIRS:-}" ] && { [ ! -f "$WORK/whole.tls" ] || [ ! -f "$WORK/merged.tls" ]; }; then
  "$(dirname "$0")/merge_bench.sh" "$BUILD" "$PCS" "$WORK" > /dev/null
fi
run() {
  local best="" peak=0 t kib
  for _ in $(seq "$RUNS"); do
    /usr/bin/time -f '%e %M' -o "$TMP/time.txt" "$@" 2> "$TMP/stderr.txt" | cat > /dev/null || true
    read -r t kib < <(tail -n 1 "$TMP/time.txt")
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
    [ "$kib" -gt "$peak" ] && peak=$kib
  done
  echo "$best $peak"
}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
if [ -n "${PAIRS:-}" ]; then
  IFS=';' read -r -a pairs <<< "$PAIRS"
else
  first=$(ls "$WORK"/part*-0.tls | head -n 1)
  pairs=("$WORK/whole.tls $WORK/merged.tls" "$first $WORK/whole.tls")
fi
for pair in "${pairs[@]}"; do
  read -r a b <<< "$pair"
  read -r la _ < <(run "$CLI" list --home "$HOME_DIR" "$a")
  read -r lb _ < <(run "$CLI" list --home "$HOME_DIR" "$b")
  read -r tc kc < <(run "$CLI" compare --home "$HOME_DIR" "$a" "$b")
  big=$(stat -c %s "$a" "$b" | sort -n | tail -n 1)
  awk -v a="$(basename "$a")" -v b="$(basename "$b")" -v la="$la" -v lb="$lb" -v c="$tc" -v k="$kc" \
      -v big="$big" 'BEGIN {
    printf "%s against %s: loading both %.3f s, compare %.3f s, ratio %.2f (goal at most 2), peak %.0f MiB (%.2f of the larger file)\n",
      a, b, la + lb, c, c / (la + lb), k / 1024, k * 1024 / big }'
done
