#!/bin/bash
# The scale benchmark: collect, result, report, list and check/export of many
# PCs, each timed against reading or copying the same bytes in the same run,
# with peak memory against the size of the file read or written.
#
#   bench/scale_bench.sh [BUILD_DIR] [PCS] [WORK_DIR]
#
# BUILD_DIR is a Release build with -DQUORVANTA_BUILD_BENCH=ON; PCS (default
# 10000) audit files are generated into WORK_DIR (default
# BUILD_DIR/scale-bench-PCS) unless they are there already. RUNS (default 3)
# runs of each step, the best counts; THREADS (default: the collect command's
# own choice) is passed to collect as --threads; COMPARE=0 leaves out compare;
# CORES (e.g. 0,1) runs every
# command, the bases too, under taskset -c CORES. The copies made for the
# bases are removed as soon as they are timed; CLEAN=1 removes the audit
# files and every output at the end (at 1,000,000 PCs they take ~25 GB).
set -euo pipefail

BUILD=${1:-build}
PCS=${2:-10000}
WORK=${3:-$BUILD/scale-bench-$PCS}
RUNS=${RUNS:-3}
CLI=$BUILD/bin/quorvanta-cli
GEN=$BUILD/bin/quorvanta_gen_audits
if [ ! -x "$GEN" ] || [ ! -x "$CLI" ]; then
  echo "scale_bench: build $BUILD with -DQUORVANTA_BUILD_BENCH=ON first" >&2
  exit 2
fi
if [ ! -x /usr/bin/time ]; then
  echo "scale_bench: /usr/bin/time is needed for the peak memory" >&2
  exit 2
fi

mkdir -p "$WORK/home" "$WORK/ipt"
cp "$BUILD"/bin/package.dat "$BUILD"/bin/checklist.dat "$BUILD"/bin/filter.dat "$WORK/home/"
if [ "$(find "$WORK/ipt" -name '*.ipt' | wc -l)" -ne "$PCS" ]; then
  rm -rf "$WORK/ipt"
  mkdir -p "$WORK/ipt"
  "$GEN" "$WORK/ipt" "$PCS"
fi
find "$WORK/ipt" -name '*.ipt' | sort > "$WORK/all.txt"
threads=()
[ -n "${THREADS:-}" ] && threads=(--threads "$THREADS")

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
cat_all() { xargs -a "$WORK/all.txt" cat; }
mib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }

cat_all > /dev/null  # into the page cache
bytes=$(cat_all | wc -c)
echo "$PCS audit files, $(mib "$bytes") MiB; best of $RUNS runs; $(nproc) cores${THREADS:+, --threads $THREADS}"
printf '%-34s %9s %9s %7s %10s %8s\n' work "s" "base s" ratio "peak MiB" "x file"

# line WORK TIME KIB BASE FILE_BYTES
line() {
  awk -v w="$1" -v t="$2" -v k="$3" -v b="$4" -v f="$5" \
    'BEGIN { printf "%-34s %9.3f %9.3f %7.2f %10.1f %8.2f\n", w, t, b, t / b, k / 1024, k * 1024 / f }'
}

if [ -n "${CORES:-}" ]; then
  pin=(taskset -c "$CORES")
else
  pin=()
fi
[ "${CLEAN:-0}" = 1 ] && trap 'rm -rf "$WORK"' EXIT
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)${CORES:+; under taskset -c $CORES}"

read -r tcat _ < <(run "${pin[@]}" bash -c "xargs -a '$WORK/all.txt' cat")
read -r tq kq < <(run "${pin[@]}" "$CLI" collect --home "$WORK/home" --from "$WORK/all.txt" -o "$WORK/totals.tls" "${threads[@]}")
tls=$WORK/totals.tls
tlsBytes=$(stat -c %s "$tls")
line "collect vs cat" "$tq" "$kq" "$tcat" "$tlsBytes"

read -r twc _ < <(run "${pin[@]}" wc -l "$tls")
read -r tcp0 _ < <(run "${pin[@]}" cp "$tls" "$WORK/copy.tls")
rm -f "$WORK/copy.tls"
read -r tc kc < <(run "${pin[@]}" "$CLI" check --home "$WORK/home" "$tls")
line "check vs wc -l" "$tc" "$kc" "$twc" "$tlsBytes"
read -r te ke < <(run "${pin[@]}" "$CLI" export --home "$WORK/home" "$tls" -o "$WORK/totals.txt")
line "export vs wc -l" "$te" "$ke" "$twc" "$tlsBytes"
read -r tlt klt < <(run "${pin[@]}" "$CLI" list --home "$WORK/home" "$tls")
line "list (totals) vs wc -l" "$tlt" "$klt" "$twc" "$tlsBytes"
# merge of the one totals file (reads it, writes the same totals) and
# compare of it with itself; COMPARE=0 leaves compare out (it holds both
# rounds in memory).
read -r tm km < <(run "${pin[@]}" "$CLI" merge --home "$WORK/home" -o "$WORK/merged.tls" "$tls")
line "merge (one file) vs cp" "$tm" "$km" "$tcp0" "$tlsBytes"
rm -f "$WORK/merged.tls"
if [ "${COMPARE:-1}" = 1 ]; then
  read -r tco kco < <(run "${pin[@]}" "$CLI" compare --home "$WORK/home" "$tls" "$tls")
  line "compare (totals, itself) vs wc -l" "$tco" "$kco" "$twc" "$tlsBytes"
fi
# With CLEAN=1 each input goes once nothing else reads it.
[ "${CLEAN:-0}" = 1 ] && rm -rf "$WORK/ipt" "$WORK/totals.txt"

read -r tcp _ < <(run "${pin[@]}" cp "$tls" "$WORK/copy.tls")
rm -f "$WORK/copy.tls"
read -r tr kr < <(run "${pin[@]}" "$CLI" result --home "$WORK/home" "$tls" -o "$WORK/result.rst" \
  --check-dept Audit --checker Kim --confirm-dept IT --confirmer Lee)
rstBytes=$(stat -c %s "$WORK/result.rst")
# The base: copying the input and writing the output's bytes.
read -r twr _ < <(run "${pin[@]}" cp "$WORK/result.rst" "$WORK/copy.rst")
rm -f "$WORK/copy.rst"
line "result vs cp in + write out" "$tr" "$kr" "$(awk -v a="$tcp" -v b="$twr" 'BEGIN { print a + b }')" "$tlsBytes"
[ "${CLEAN:-0}" = 1 ] && rm -f "$tls"

rm -rf "$WORK/pages"
mkdir -p "$WORK/pages"
read -r tp kp < <(run "${pin[@]}" "$CLI" report --home "$WORK/home" "$WORK/result.rst" --page all -o "$WORK/pages")
pageFiles=$(find "$WORK/pages" -name '*.html' | wc -l)
pageBytes=$(find "$WORK/pages" -name '*.html' -print0 | xargs -0 cat | wc -c)
largest=$(find "$WORK/pages" -name '*.html' -printf '%s\n' | sort -n | tail -n 1)
read -r trc _ < <(run "${pin[@]}" cp "$WORK/result.rst" "$WORK/copy2.rst")
rm -f "$WORK/copy2.rst"
# Writing as many bytes as the pages hold (the pages gone first: at
# 1,000,000 PCs they take ~8 GB).
rm -rf "$WORK/pages"
read -r tpw _ < <(run "${pin[@]}" bash -c "head -c $pageBytes /dev/zero > '$WORK/copy.html'")
rm -f "$WORK/copy.html"
line "report --page all vs cp + write" "$tp" "$kp" "$(awk -v a="$trc" -v b="$tpw" 'BEGIN { print a + b }')" "$rstBytes"

read -r tl kl < <(run "${pin[@]}" "$CLI" list --home "$WORK/home" "$WORK/result.rst")
read -r twr2 _ < <(run "${pin[@]}" wc -l "$WORK/result.rst")
line "list (result) vs wc -l" "$tl" "$kl" "$twr2" "$rstBytes"

echo "totals $(mib "$tlsBytes") MiB, result $(mib "$rstBytes") MiB, pages $(mib "$pageBytes") MiB in $pageFiles files (largest $(mib "$largest") MiB)"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
