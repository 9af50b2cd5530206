#!/bin/bash
# The audit's walk against find(1) on a synthetic PC: 200,000 files in 20,100
# folders, 2,000 of them program files, a checklist naming 1,000. Prints the
# wall time (best of RUNS) of `find DIR -xdev -iname '*.exe'`, of an ordinary
# and of a detailed `quorvanta-cli audit --root DIR`, and their ratios; then
# the cost of one version read by file size.
#
#   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANTA_BUILD_BENCH=ON
#   cmake --build build-bench
#   bench/audit_bench.sh [BUILD_DIR] [WORK_DIR]
set -euo pipefail

BUILD=${1:-build-bench}
WORK=${2:-${TMPDIR:-/tmp}/quorvanta-audit-bench}
RUNS=${RUNS:-5}
CLI=$BUILD/bin/quorvanta-cli
for p in "$CLI" "$BUILD/bin/make_audit_tree" "$BUILD/bin/audit_version_bench"; do
  [ -x "$p" ] || { echo "audit_bench: $p missing; build with -DQUORVANTA_BUILD_BENCH=ON" >&2; exit 2; }
done

if [ ! -f "$WORK/tree.done" ]; then
  rm -rf "$WORK"
  mkdir -p "$WORK"
  echo "making the tree in $WORK ..."
  "$BUILD/bin/make_audit_tree" "$WORK/tree" "$WORK/home"
  touch "$WORK/tree.done"
fi
TREE=$WORK/tree
HOME_DIR=$WORK/home

# Best wall time in seconds of RUNS runs of a command (output discarded).
best() {
  local bestTime="" start end t
  for ((i = 0; i < RUNS; i++)); do
    start=$EPOCHREALTIME
    "$@" > /dev/null 2>&1
    end=$EPOCHREALTIME
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
    if [ -z "$bestTime" ] || awk -v a="$t" -v b="$bestTime" 'BEGIN { exit !(a < b) }'; then bestTime=$t; fi
  done
  echo "$bestTime"
}

find "$TREE" -xdev -iname '*.exe' > /dev/null  # warm the cache
found=$(find "$TREE" -xdev -iname '*.exe' | wc -l)
tFind=$(best find "$TREE" -xdev -iname '*.exe')
tOrdinary=$(best "$CLI" audit --home "$HOME_DIR" --group BENCH --pc-kind brand --name ordinary --root "$TREE")
tDetail=$(best "$CLI" audit --home "$HOME_DIR" --group BENCH --pc-kind brand --name detail --root "$TREE" --detail)
"$CLI" audit --home "$HOME_DIR" --group BENCH --pc-kind brand --name check --root "$TREE" --detail 2>/dev/null | tail -1

echo
echo "tree: $(find "$TREE" -type f | wc -l) files, $(find "$TREE" -type d | wc -l) folders, $found program files"
printf '%-34s %8s s\n' "find -xdev -iname '*.exe'" "$tFind"
printf '%-34s %8s s   ratio to find %s\n' "audit --root (ordinary)" "$tOrdinary" \
  "$(awk -v a="$tOrdinary" -v b="$tFind" 'BEGIN { printf "%.2f", a / b }')"
printf '%-34s %8s s   ratio to find %s (goal <= 1.5)\n' "audit --root --detail" "$tDetail" \
  "$(awk -v a="$tDetail" -v b="$tFind" 'BEGIN { printf "%.2f", a / b }')"
echo
echo "version read cost by file size (arg = bytes of code before the resources):"
"$BUILD/bin/audit_version_bench" --benchmark_min_time=0.2 2>/dev/null | grep -E 'BM_|Benchmark'
