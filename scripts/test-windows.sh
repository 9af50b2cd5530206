#!/usr/bin/env bash
# The Windows part of the test command: cross-builds the core, quorvanta-cli,
# the desktop program quorvanta.exe and the test programs for 64-bit Windows
# with MinGW-w64 and runs them under Wine (the desktop program's Qt Tests on
# the offscreen platform), in a Wine prefix of the build folder (never
# ~/.wine), then the end-to-end checks of tests/windows/e2e.sh and the
# installer's of tests/windows/installer.sh.
#   scripts/test-windows.sh [NATIVE_BUILD_DIR]
# The desktop program needs the static Qt for MinGW of scripts/build-qt-mingw.sh,
# built here on the first run (10-15 minutes, ~3 GB of disk while it builds)
# and kept in ~/.cache/quorvanta; QUORVANTA_WINDOWS_GUI=0 leaves the desktop
# program out. Skips with a message, and succeeds, where MinGW-w64 or Wine is
# missing.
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
# Its programs run without a display: Wine's null display driver lets them
# make their (never shown) windows, which Qt's event loop needs even on the
# offscreen platform.
t=$(now)
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKLM\Software\Wine\Drives' /v z: /d network /f >/dev/null 2>&1
  wineserver -w
fi
if ! grep -q '^"Graphics"="null"' "$WINEPREFIX/user.reg" 2>/dev/null; then
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  wineserver -w
fi
prefix_time=$(took "$t")

# The Qt for MinGW, from the cache or built now.
qt=
qt_time=0.0
if [[ "${QUORVANTA_WINDOWS_GUI:-1}" != 0 ]]; then
  t=$(now)
  qt=$(scripts/build-qt-mingw.sh)
  qt_time=$(took "$t")
fi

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
  -DCMAKE_PREFIX_PATH="${qt:+$qt;}$xlsxwriter" -DQUORVANTA_BUILD_GUI="$([[ -n "$qt" ]] && echo ON || echo OFF)" \
  >/dev/null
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
  -E "^gui_${known:+|$known}" || status=1
run_time=$(took "$t")

# The desktop program's Qt Tests, one program at a time (its instance lock is
# a named mutex of the prefix's session); their logs are files, shown here
# for a test that fails.
t=$(now)
if [[ -n "$qt" ]]; then
  rm -f "$build"/Testing/gui_*.txt
  if ! ctest --test-dir "$build" --output-on-failure --timeout 300 -R '^gui_' ${known:+-E "$known"}; then
    status=1
    for log in "$build"/Testing/gui_*.txt; do
      grep -q -e '^FAIL!' -e '^QFATAL' "$log" 2>/dev/null || continue
      echo "--- $log" >&2
      grep -A 3 -e '^FAIL!' -e '^QFATAL' "$log" >&2 || true
    done
  fi
fi
gui_time=$(took "$t")

t=$(now)
tests/windows/e2e.sh "$build" "$native" || status=1
wineserver -k || true
e2e_time=$(took "$t")
t=$(now)
if [[ -n "$qt" ]]; then
  cmake --build "$build" --target installer
  tests/windows/installer.sh "$build" || status=1
fi
installer_time=$(took "$t")

echo "test-windows: prefix ${prefix_time} s, Qt ${qt_time} s, build ${build_time} s, tests ${run_time} s," \
  "desktop tests ${gui_time} s, end to end ${e2e_time} s, installer ${installer_time} s" >&2
exit $status
