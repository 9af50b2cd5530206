#!/bin/bash
# The merge benchmark: PCS generated audit files collected in PARTS parts
# (and once as a whole), the parts merged with quorvanta-cli merge, timed
# against cat of the parts into one file, with the peak memory against the
# merged file's size; the merged file is compared with the whole collection.
#
#   bench/merge_bench.sh [BUILD_DIR] [PCS] [WORK_DIR]
#
# BUILD_DIR is a Release build with -DQUORVANTA_BUILD_BENCH=ON; PCS (default
# 100000) audit files go into WORK_DIR (default BUILD_DIR/merge-bench-PCS),
# kept for the next run. PARTS (default 4), RUNS (default 3, the best counts).
set -euo pipefail

BUILD=${1:-build}
PCS=${2:-100000}
WORK=${3:-$BUILD/merge-bench-$PCS}
PARTS=${PARTS:-4}
RUNS=${RUNS:-3}
CLI=$BUILD/bin/quorvanta-cli
GEN=$BUILD/bin/quorvanta_gen_audits
if [ ! -x "$GEN" ] || [ ! -x "$CLI" ] || [ ! -x /usr/bin/time ]; then
  echo "merge_bench: build $BUILD with -DQUORVANTA_BUILD_BENCH=ON first (and have /usr/bin/time)" >&2
  exit 2
fi

mkdir -p "$WORK/home" "$WORK/ipt"
cp "$BUILD"/bin/package.dat "$BUILD"/bin/checklist.dat "$BUILD"/bin/filter.dat "$WORK/home/"
if [ "$(find "$WORK/ipt" -name '*.ipt' | wc -l)" -ne "$PCS" ]; then
  rm -rf "$WORK/ipt" "$WORK"/*.tls
  mkdir -p "$WORK/ipt"
  "$GEN" "$WORK/ipt" "$PCS" > /dev/null
fi
find "$WORK/ipt" -name '*.ipt' | sort > "$WORK/all.txt"
collect() { "$CLI" collect --home "$WORK/home" --from "$1" -o "$2" > /dev/null 2>&1 || true; }
[ -f "$WORK/whole.tls" ] || collect "$WORK/all.txt" "$WORK/whole.tls"
per=$(((PCS + PARTS - 1) / PARTS))
parts=()
for p in $(seq 0 $((PARTS - 1))); do
  part="$WORK/part$PARTS-$p.tls"
  if [ ! -f "$part" ]; then
    sed -n "$((p * per + 1)),$(((p + 1) * per))p" "$WORK/all.txt" > "$WORK/list.txt"
    collect "$WORK/list.txt" "$part"
  fi
  parts+=("$part")
done

# run CMD...: the least wall time (s) and the largest peak resident size (KiB)
# of RUNS runs, as "TIME KIB".
run() {
  local best="" peak=0 t kib
  for _ in $(seq "$RUNS"); do
    /usr/bin/time -f '%e %M' -o "$WORK/time.txt" "$@" > /dev/null 2> "$WORK/stderr.txt" || true
    read -r t kib < <(tail -n 1 "$WORK/time.txt")
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
    [ "$kib" -gt "$peak" ] && peak=$kib
  done
  echo "$best $peak"
}
cat_parts() { cat "${parts[@]}" > "$WORK/cat.out"; }
# The merge syncs its file to disk before the rename, as every save does.
cat_sync() { cat "${parts[@]}" > "$WORK/cat.out" && sync "$WORK/cat.out"; }
merge() { "$CLI" merge --home "$WORK/home" -o "$WORK/merged.tls" "${parts[@]}"; }

cat "${parts[@]}" > /dev/null  # into the page cache
read -r tc _ < <(run bash -c "$(declare -f cat_parts); WORK='$WORK'; parts=($(printf "'%s' " "${parts[@]}")); cat_parts")
read -r ts _ < <(run bash -c "$(declare -f cat_sync); WORK='$WORK'; parts=($(printf "'%s' " "${parts[@]}")); cat_sync")
read -r tm km < <(run bash -c "$(declare -f merge); CLI='$CLI'; WORK='$WORK'; parts=($(printf "'%s' " "${parts[@]}")); merge")
size=$(stat -c %s "$WORK/merged.tls")
echo "$PCS PCs in $PARTS totals files, $(awk -v b="$size" 'BEGIN { printf "%.1f", b / 1048576 }') MiB merged; best of $RUNS runs"
awk -v c="$tc" -v cs="$ts" -v m="$tm" -v k="$km" -v s="$size" 'BEGIN {
  printf "cat of the parts  %8.3f s\ncat, then sync    %8.3f s\n", c, cs
  printf "merge             %8.3f s   ratio to cat %.2f (goal at most 1.5), to cat and sync %.2f\n", m, m / c, m / cs
  printf "merge peak memory %8.1f MiB ratio to the merged file %.2f (goal at most 1)\n", k / 1024, k * 1024 / s }'
cmp -s "$WORK/merged.tls" "$WORK/whole.tls" && echo "merged file = the collection of all $PCS audit files" ||
  echo "MERGED FILE DIFFERS from the collection of all audit files"
