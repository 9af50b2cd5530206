#!/bin/bash
# The audit's walk against find(1) and fd on synthetic PCs: trees of 200,000
# and 1,000,000 files (10 files in each folder of 200 under top folders, one
# program file in every tenth folder), a checklist naming 1,000 products.
# For each tree the wall time (best of RUNS, and of COLD_RUNS with the page
# cache dropped before each run) of
#   find DIR -xdev -iname '*.exe'          (one thread)
#   fdfind -e exe . DIR                    (all threads) and with -j1
#   quorvanta-cli audit --root DIR         (ordinary, all threads)
#   quorvanta-cli audit --root DIR --detail --threads 1, and on all threads
# with the ratios the audit is held to; the peak memory (maximum resident
# set) of the detailed audit; then, on small trees, the system calls per
# folder and per program file (strace -f -c), and the cost of one version
# read by file size.
#
#   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANTA_BUILD_BENCH=ON
#   cmake --build build-bench
#   bench/audit_bench.sh [BUILD_DIR] [WORK_DIR]
#
# SIZES (default "200000 1000000") are the trees' file counts; RUNS (5) and
# COLD_RUNS (3, 0: no cold runs) the runs of each command. Cold runs write
# /proc/sys/vm/drop_caches (as root); where that cannot be written they are
# skipped with a message. fdfind comes with Debian's fd-find, strace with
# strace (scripts/bootstrap.sh installs both).
set -euo pipefail

BUILD=${1:-build-bench}
WORK=${2:-${TMPDIR:-/tmp}/quorvanta-audit-bench}
RUNS=${RUNS:-5}
COLD_RUNS=${COLD_RUNS:-3}
SIZES=${SIZES:-"200000 1000000"}
CLI=$BUILD/bin/quorvanta-cli
for p in "$CLI" "$BUILD/bin/make_audit_tree" "$BUILD/bin/audit_version_bench"; do
  [ -x "$p" ] || { echo "audit_bench: $p missing; build with -DQUORVANTA_BUILD_BENCH=ON" >&2; exit 2; }
done
FD=$(command -v fdfind || command -v fd || true)
[ -n "$FD" ] || { echo "audit_bench: fdfind missing (Debian package fd-find)" >&2; exit 2; }
CORES=$(nproc)

cold=$COLD_RUNS
if [ "$cold" -gt 0 ] && ! { sync && echo 3 > /proc/sys/vm/drop_caches; } 2> /dev/null; then
  echo "audit_bench: /proc/sys/vm/drop_caches cannot be written (not root?): cold runs skipped"
  cold=0
fi

dropCaches() {
  sync
  echo 3 > /proc/sys/vm/drop_caches
}

# Best wall time in seconds of N runs of a command (output discarded); with
# COLD set the page cache is dropped before each run.
best() {
  local n=$1 bestTime="" start end t
  shift
  for ((i = 0; i < n; i++)); do
    [ -n "${COLD:-}" ] && dropCaches
    start=$EPOCHREALTIME
    "$@" > /dev/null 2>&1
    end=$EPOCHREALTIME
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
    if [ -z "$bestTime" ] || awk -v a="$t" -v b="$bestTime" 'BEGIN { exit !(a < b) }'; then bestTime=$t; fi
  done
  echo "$bestTime"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

makeTree() {  # SIZE -> the tree and its program folder under $WORK
  local size=$1 dir=$WORK/$1
  if [ ! -f "$dir/tree.done" ]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    echo "making the tree of $size files in $dir ..."
    "$BUILD/bin/make_audit_tree" "$dir/tree" "$dir/home" "$size" > /dev/null
    touch "$dir/tree.done"
  fi
}

audit() {  # HOME TREE NAME [options]
  local home=$1 tree=$2 name=$3
  shift 3
  "$CLI" audit --home "$home" --group BENCH --pc-kind brand --name "$name" --root "$tree" "$@"
}

for size in $SIZES; do
  makeTree "$size"
  TREE=$WORK/$size/tree
  HOME_DIR=$WORK/$size/home
  find "$TREE" -xdev -iname '*.exe' > /dev/null  # warm the cache
  found=$(find "$TREE" -xdev -iname '*.exe' | wc -l)
  byFd=$("$FD" -e exe . "$TREE" | wc -l)
  folders=$(find "$TREE" -type d | wc -l)
  files=$(find "$TREE" -type f | wc -l)
  # The audits give the same file whatever the thread count.
  audit "$HOME_DIR" "$TREE" one --detail --threads 1 > /dev/null 2>&1
  audit "$HOME_DIR" "$TREE" all --detail --threads 0 > /dev/null 2>&1
  same=$(cmp -s <(tail -n +4 "$HOME_DIR/CheckOut/IPT/BENCH_one.ipt") \
    <(tail -n +4 "$HOME_DIR/CheckOut/IPT/BENCH_all.ipt") && echo "the same" || echo "DIFFERENT")
  summary=$(audit "$HOME_DIR" "$TREE" check --detail 2> /dev/null | tail -1)

  echo
  echo "tree: $files files, $folders folders, $found program files (fdfind finds $byFd); $CORES cores"
  echo "detailed audit on 1 and on all threads: $same audit files ($summary)"
  for mode in warm cold; do
    if [ "$mode" = cold ]; then
      [ "$cold" -gt 0 ] || { echo "cold: skipped"; continue; }
      export COLD=1
      n=$cold
    else
      unset COLD
      n=$RUNS
    fi
    tFind=$(best "$n" find "$TREE" -xdev -iname '*.exe')
    tFd=$(best "$n" "$FD" -e exe . "$TREE")
    tFd1=$(best "$n" "$FD" -j1 -e exe . "$TREE")
    tOrdinary=$(best "$n" audit "$HOME_DIR" "$TREE" ordinary)
    tDetail1=$(best "$n" audit "$HOME_DIR" "$TREE" detail1 --detail --threads 1)
    tDetail=$(best "$n" audit "$HOME_DIR" "$TREE" detail --detail)
    unset COLD
    echo "$mode cache, best of $n:"
    printf '  %-40s %8s s\n' "find -xdev -iname '*.exe'" "$tFind"
    printf '  %-40s %8s s\n' "fdfind -e exe (all threads)" "$tFd"
    printf '  %-40s %8s s\n' "fdfind -j1 -e exe" "$tFd1"
    printf '  %-40s %8s s   ratio to fdfind %s\n' "audit (ordinary, all threads)" "$tOrdinary" \
      "$(ratio "$tOrdinary" "$tFd")"
    printf '  %-40s %8s s   ratio to find %s (goal <= 0.8), to fdfind -j1 %s\n' \
      "audit --detail --threads 1" "$tDetail1" "$(ratio "$tDetail1" "$tFind")" "$(ratio "$tDetail1" "$tFd1")"
    printf '  %-40s %8s s   ratio to fdfind %s (goal <= 1.0), speed-up over 1 thread %s\n' \
      "audit --detail (all threads)" "$tDetail" "$(ratio "$tDetail" "$tFd")" "$(ratio "$tDetail1" "$tDetail")"
  done
  for threads in 1 0; do
    kb=$(/usr/bin/time -v "$CLI" audit --home "$HOME_DIR" --group BENCH --pc-kind brand --name mem \
      --root "$TREE" --detail --threads "$threads" 2>&1 > /dev/null |
      awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }')
    printf 'peak memory of audit --detail --threads %s: %s MB (goal <= 32 MB)\n' "$threads" \
      "$(awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }')"
  done
done

# System calls: a tree of F folders of plain files, the same with a program
# file in each folder, and an empty folder; the differences per folder and
# per program file. The folders lie one level down: each entry of a drive's
# root is opened once more before the walk, for the progress bar's range.
if command -v strace > /dev/null; then
  SMALL=$WORK/syscall-trees
  F=1000
  first=$(echo "$SIZES" | awk '{ print $1 }')
  program=$(find "$WORK/$first/tree" -name 'prog*.exe' -print -quit)
  if [ ! -f "$SMALL/done" ]; then
    rm -rf "$SMALL"
    mkdir -p "$SMALL/empty/top" "$SMALL/plain/top" "$SMALL/programs/top"
    for ((i = 0; i < F; i++)); do
      for t in plain programs; do
        mkdir "$SMALL/$t/top/f$i"
        for j in 1 2 3; do : > "$SMALL/$t/top/f$i/file$j.dat"; done
      done
      cp "$program" "$SMALL/programs/top/f$i/prog$i.exe"
    done
    touch "$SMALL/done"
  fi
  HOME_DIR=$WORK/$first/home
  perCall() {  # TREE THREADS -> "name count" of each system call
    strace -f -c -o "$SMALL/strace.txt" "$CLI" audit --home "$HOME_DIR" --group BENCH --pc-kind brand \
      --name strace --root "$1" --detail --threads "$2" > /dev/null 2>&1
    awk '/^ *[0-9.]+ +[0-9.]+ +[0-9]+ +[0-9]+/ { name = ($6 != "") ? $6 : $5; if (name != "total") print name, $4 }' \
      "$SMALL/strace.txt"
  }
  calls() { perCall "$@" | awk '{ n += $2 } END { print n }'; }
  echo
  echo "system calls of audit --detail ($F folders of 3 plain files; the same with one program file each):"
  for threads in 1 0; do
    e=$(calls "$SMALL/empty" "$threads")
    p=$(calls "$SMALL/plain" "$threads")
    q=$(calls "$SMALL/programs" "$threads")
    printf '  --threads %s: %s per folder (goal <= 5), %s per program file (goal <= 4)\n' "$threads" \
      "$(awk -v a="$p" -v b="$e" -v f="$F" 'BEGIN { printf "%.2f", (a - b) / f }')" \
      "$(awk -v a="$q" -v b="$p" -v f="$F" 'BEGIN { printf "%.2f", (a - b) / f }')"
    join -a 1 -a 2 -e 0 -o 0,1.2,2.2 <(perCall "$SMALL/plain" "$threads" | sort) \
      <(perCall "$SMALL/programs" "$threads" | sort) |
      join -a 1 -a 2 -e 0 -o 0,1.2,1.3,2.2 - <(perCall "$SMALL/empty" "$threads" | sort) |
      awk -v f="$F" '{ d = ($2 - $4) / f; p = ($3 - $2) / f;
                       if (d >= 0.01 || p >= 0.01) printf "    %-12s %5.2f per folder %5.2f per program file\n", $1, d, p }'
  done
else
  echo "strace missing: no system-call counts"
fi

echo
echo "version read cost by file size (arg = bytes of code before the resources):"
"$BUILD/bin/audit_version_bench" --benchmark_min_time=0.2 2> /dev/null | grep -E 'BM_|Benchmark'
