#!/bin/bash
# The desktop program with the result of many PCs: the result opened through
# File › Open against twice `quorvanta-cli list` of it (timed in the same
# run), the program list scrolled, sorted and filtered by group, the
# installation list opened and scrolled, counts edited through the grid, the
# print page shown (gui_result_bench), each against its goal; the totals file
# opened in the aggregation view against its list alike.
#
#   bench/gui_result_bench.sh [BUILD_DIR] [PCS] [WORK_DIR]
#
# BUILD_DIR is a Release build with -DQUORVANTA_BUILD_BENCH=ON; PCS (default
# 10000) audit files are generated, collected and made into a result in
# WORK_DIR (default BUILD_DIR/gui-result-bench-PCS) unless the result is there
# already (WORK_DIR may be a read-only folder holding result.rst, totals.tls
# and home/: then nothing is written there). RUNS (default 5) runs of each
# step, the best counts. NO_PRINT=1 leaves the print dialog out (a result of
# a million PCs). The desktop program runs on the offscreen platform; its log
# and CheckOut folder go to a temporary home.
set -euo pipefail

BUILD=${1:-build}
PCS=${2:-10000}
WORK=${3:-$BUILD/gui-result-bench-$PCS}
RUNS=${RUNS:-5}
CLI=$BUILD/bin/quorvanta-cli
GEN=$BUILD/bin/quorvanta_gen_audits
BENCH=$BUILD/bin/gui_result_bench
for tool in "$CLI" "$GEN" "$BENCH"; do
  if [ ! -x "$tool" ]; then
    echo "gui_result_bench: build $BUILD with -DQUORVANTA_BUILD_BENCH=ON first ($tool)" >&2
    exit 2
  fi
done

if [ ! -s "$WORK/result.rst" ]; then
  mkdir -p "$WORK/home"
  cp "$BUILD"/bin/package.dat "$BUILD"/bin/checklist.dat "$BUILD"/bin/filter.dat "$WORK/home/"
  rm -rf "$WORK/ipt"
  mkdir -p "$WORK/ipt"
  "$GEN" "$WORK/ipt" "$PCS"
  find "$WORK/ipt" -name '*.ipt' | sort > "$WORK/all.txt"
  "$CLI" collect --home "$WORK/home" --from "$WORK/all.txt" -o "$WORK/totals.tls" > /dev/null
  "$CLI" result --home "$WORK/home" "$WORK/totals.tls" -o "$WORK/result.rst" \
    --check-dept Audit --checker Kim --confirm-dept IT --confirmer Lee > /dev/null
fi
# The program's own folder (log, CheckOut) with the master lists: a temporary
# copy, so that a shared WORK_DIR stays as it is.
HOME_DIR=$(mktemp -d)
trap 'rm -rf "$HOME_DIR"' EXIT
cp "$WORK"/home/*.dat "$HOME_DIR/"

now() { date +%s%N; }
# Milliseconds `quorvanta-cli list FILE` takes (the best of LIST_RUNS, 1).
list_ms() {
  local best=""
  for _ in $(seq "${LIST_RUNS:-1}"); do
    local t0 t1
    t0=$(now)
    "$CLI" list "$1" --home "$HOME_DIR" > /dev/null
    t1=$(now)
    local took=$(((t1 - t0) / 1000000))
    if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
  done
  echo "$best"
}

echo "$(nproc) cores"
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"
if [ -n "${NO_PRINT:-}" ]; then export BENCH_NO_PRINT=1; fi
STDERR=$HOME_DIR/stderr.txt
if [ -s "$WORK/totals.tls" ]; then
  LIST_MS=$(list_ms "$WORK/totals.tls") "$BENCH" "$WORK/totals.tls" "$HOME_DIR" 1 2> "$STDERR" ||
    { cat "$STDERR" >&2; exit 1; }
fi
LIST_MS=$(list_ms "$WORK/result.rst") "$BENCH" "$WORK/result.rst" "$HOME_DIR" "$RUNS" 2> "$STDERR" ||
  { cat "$STDERR" >&2; exit 1; }
