#!/usr/bin/env bash
# The Windows part of the test command: cross-builds the core, quorvanta-cli
# and the test programs for 64-bit Windows with MinGW-w64 and runs them under
# Wine, in a Wine prefix of the build folder (never ~/.wine), then the
# end-to-end checks of tests/windows/e2e.sh.
#   scripts/test-windows.sh [NATIVE_BUILD_DIR]
# Skips with a message, and succeeds, where MinGW-w64 or Wine is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-${QUORVANTA_BUILD_DIR:-build}}
build=${QUORVANTA_WINDOWS_BUILD_DIR:-build-win}

for tool in x86_64-w64-mingw32-g++-posix wine wineboot wineserver; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "test-windows: SKIPPED, $tool is not installed (scripts/bootstrap.sh installs it)" >&2
    exit 0
  fi
done
if [[ ! -f /usr/src/googletest/CMakeLists.txt ]]; then
  echo "test-windows: SKIPPED, no GoogleTest source in /usr/src/googletest" >&2
  exit 0
fi

root=$PWD
mkdir -p "$build"
build=$(cd "$build" && pwd)
export WINEPREFIX="$build/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts
unset DISPLAY WAYLAND_DISPLAY
now() { date +%s.%N; }
took() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

# The prefix: made once per build folder; Z: (the whole Linux file system)
# becomes a network drive, so that an audit of the fixed drives walks C: only.
t=$(now)
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKLM\Software\Wine\Drives' /v z: /d network /f >/dev/null 2>&1
  wineserver -w
fi
prefix_time=$(took "$t")

# The libraries for the target that Debian has no MinGW build of: GoogleTest
# (from /usr/src/googletest, into the build folder) and libxlsxwriter (from
# its Debian source package, kept under ~/.cache/quorvanta).
t=$(now)
xlsxwriter=$(scripts/build-xlsxwriter-mingw.sh)
gtest="$build/googletest"
if [[ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]]; then
  cmake -S /usr/src/googletest -B "$build/googletest-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$gtest" >/dev/null
  cmake --build "$build/googletest-build" >/dev/null
  cmake --install "$build/googletest-build" >/dev/null
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANTA_BUILD_TESTS=ON -DGTest_DIR="$gtest/lib/cmake/GTest" \
  -DCMAKE_PREFIX_PATH="$xlsxwriter" >/dev/null
cmake --build "$build"
build_time=$(took "$t")

t=$(now)
# One wineserver for the whole run: a warm one starts a program in 0.07 s.
# The first program of a fresh server starts Wine's own services, which
# inherit its standard streams and live as long as the server: started here
# with /dev/null, not inside ctest, which would wait for them to close its
# output pipe (a test listing that then times out).
wineserver -p 60 2>/dev/null || true
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
export QUORVANTA_FIXTURE_CACHE="Z:${QUORVANTA_FIXTURE_CACHE:-$HOME/.cache/quorvanta/npm-fixtures}"
# Cases known not to pass yet are named, not hidden.
# (grep finds no line once every case passes: not a failure.)
known=$({ grep -v -e '^#' -e '^$' tests/windows/known-failures.txt || true; } | paste -s -d '|' -)
if [[ -n "$known" ]]; then
  echo "test-windows: not yet passing under Wine, left out (tests/windows/known-failures.txt):" >&2
  ctest --test-dir "$build" -N -R "$known" | grep 'Test *#' | sed 's/^ *Test *#[0-9]*: /  /' >&2 || true
fi
status=0
# A case whose program Wine fails to start at all (seen once in a few hundred
# runs on a loaded machine: no output, 0.01 s) is run once more; a case that
# fails in its own right fails both times. The log keeps both attempts.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300 --repeat until-pass:2 \
  ${known:+-E "$known"} || status=1
tests/windows/e2e.sh "$build" "$native" || status=1
wineserver -k || true
run_time=$(took "$t")

echo "test-windows: prefix ${prefix_time} s, build ${build_time} s, run ${run_time} s" >&2
exit $status
