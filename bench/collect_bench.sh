#!/bin/bash
# The collection benchmark: 10,000 generated audit files, the time to read
# them with cat, to collect 2,500, 5,000 and 10,000 of them into a totals file,
# and - once quorvanta-cli has the result and report commands - the time of
# the result on the 10,000-PC totals and of each report page.
#
#   bench/collect_bench.sh [BUILD_DIR] [WORK_DIR]
#
# BUILD_DIR is a build with -DQUORVANTA_BUILD_BENCH=ON (Release for figures
# worth quoting); WORK_DIR (default BUILD_DIR/collect-bench) is emptied and
# filled with the files. RUNS (default 3) runs of each step, the best counts.
set -euo pipefail

BUILD=${1:-build}
WORK=${2:-$BUILD/collect-bench}
RUNS=${RUNS:-3}
CLI=$BUILD/bin/quorvanta-cli
GEN=$BUILD/bin/quorvanta_gen_audits
if [ ! -x "$GEN" ] || [ ! -x "$CLI" ]; then
  echo "collect_bench: build $BUILD with -DQUORVANTA_BUILD_BENCH=ON first" >&2
  exit 2
fi

rm -rf "$WORK"
mkdir -p "$WORK/home" "$WORK/ipt"
cp "$BUILD"/bin/package.dat "$BUILD"/bin/checklist.dat "$BUILD"/bin/filter.dat "$WORK/home/"
"$GEN" "$WORK/ipt" 10000
find "$WORK/ipt" -name '*.ipt' | sort > "$WORK/all.txt"
for n in 2500 5000 10000; do head -n $n "$WORK/all.txt" > "$WORK/list$n.txt"; done

# best N: the least wall time in seconds of RUNS runs of the command.
best() {
  local best="" t0 t1 t
  for _ in $(seq "$RUNS"); do
    t0=$(date +%s.%N)
    "$@" > /dev/null 2>&1 || true
    t1=$(date +%s.%N)
    t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}

cat_list() {
  local files
  mapfile -t files < "$1"
  cat "${files[@]}"
}

collect() { "$CLI" collect --home "$WORK/home" --from "$1" -o "$2" "${@:3}"; }

bytes=$(cat_list "$WORK/all.txt" | wc -c)
echo "audit files: 10000, $((bytes / 1024 / 1024)) MiB; best of $RUNS runs; $(nproc) cores"
cat_list "$WORK/all.txt" > /dev/null  # into the page cache

printf '\n%-8s %10s %12s %8s %14s\n' files "cat s" "collect s" ratio "collect us/file"
for n in 2500 5000 10000; do
  tc=$(best cat_list "$WORK/list$n.txt")
  tq=$(best collect "$WORK/list$n.txt" "$WORK/totals$n.tls")
  awk -v n=$n -v c="$tc" -v q="$tq" 'BEGIN { printf "%-8d %10.3f %12.3f %8.2f %14.1f\n", n, c, q, q / c, q / n * 1e6 }'
done
tq0=$(best collect "$WORK/list10000.txt" "$WORK/totals-seq.tls" --threads 0)
echo "collect of 10000 files read in turn (--threads 0): $tq0 s"
cmp -s "$WORK/totals10000.tls" "$WORK/totals-seq.tls" && echo "same totals file either way" ||
  echo "TOTALS DIFFER between --threads 0 and the default"
"$CLI" check --home "$WORK/home" "$WORK/totals10000.tls" | tr '\n' ' '
echo

# Result and report pages, when the command line has them.
if ! "$CLI" result --help > /dev/null 2>&1; then
  echo
  echo "quorvanta-cli result is not there yet: result and report pages not timed"
  exit 0
fi
pages=${REPORT_PAGES:-check check-prices sw pc}
have_report=1
"$CLI" report --help > /dev/null 2>&1 || have_report=0
printf '\n%-8s %10s' files "result s"
[ $have_report = 1 ] && for page in $pages; do printf ' %14s' "$page s"; done
echo
for n in 2500 5000 10000; do
  tr=$(best "$CLI" result --home "$WORK/home" "$WORK/totals$n.tls" -o "$WORK/result$n.rst" \
    --check-dept Audit --checker Kim --confirm-dept IT --confirmer Lee)
  if [ ! -f "$WORK/result$n.rst" ]; then
    echo "result on the totals of $n files failed" >&2
    exit 1
  fi
  printf '%-8d %10.3f' $n "$tr"
  if [ $have_report = 1 ]; then
    mkdir -p "$WORK/pages$n"
    for page in $pages; do
      tp=$(best "$CLI" report --home "$WORK/home" "$WORK/result$n.rst" --page "$page" -o "$WORK/pages$n")
      printf ' %14.3f' "$tp"
    done
  fi
  echo
done
[ $have_report = 1 ] || echo "quorvanta-cli report is not there yet: report pages not timed"
[ $have_report = 1 ] && ls -l "$WORK/pages10000"
exit 0
