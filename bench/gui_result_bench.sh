#!/bin/bash
# The result view and the print dialog with the result of many PCs: the
# program list and the installation list filled, sorted and scrolled, counts
# edited through the grid, the print page shown (gui_result_bench), each
# against its goal.
#
#   bench/gui_result_bench.sh [BUILD_DIR] [PCS] [WORK_DIR]
#
# BUILD_DIR is a Release build with -DQUORVANTA_BUILD_BENCH=ON; PCS (default
# 10000) audit files are generated, collected and made into a result in
# WORK_DIR (default BUILD_DIR/gui-result-bench-PCS) unless the result is there
# already. RUNS (default 5) runs of each step, the best counts. The desktop
# program runs on the offscreen platform.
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

mkdir -p "$WORK/home"
cp "$BUILD"/bin/package.dat "$BUILD"/bin/checklist.dat "$BUILD"/bin/filter.dat "$WORK/home/"
if [ ! -s "$WORK/result.rst" ]; then
  rm -rf "$WORK/ipt"
  mkdir -p "$WORK/ipt"
  "$GEN" "$WORK/ipt" "$PCS"
  find "$WORK/ipt" -name '*.ipt' | sort > "$WORK/all.txt"
  "$CLI" collect --home "$WORK/home" --from "$WORK/all.txt" -o "$WORK/totals.tls" > /dev/null
  "$CLI" result --home "$WORK/home" "$WORK/totals.tls" -o "$WORK/result.rst" \
    --check-dept Audit --checker Kim --confirm-dept IT --confirmer Lee > /dev/null
fi
echo "$(nproc) cores"
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"
"$BENCH" "$WORK/result.rst" "$WORK/home" "$RUNS" 2> "$WORK/stderr.txt"
