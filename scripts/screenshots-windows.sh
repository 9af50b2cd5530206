#!/usr/bin/env bash
# Writes the pictures of the Windows desktop program into
# docs/screenshots/windows: the Windows build's quorvanta-screenshots.exe
# (the same scripted session as scripts/screenshots.sh: the main window with
# each view, the result view with its chart, the print dialog with the
# confirmation table, ...) under Wine on the windows platform, under Xvfb.
# Uses the Windows build folder of scripts/test-windows.sh (its Qt for MinGW)
# and a Wine prefix of its own there, with a display.
#   scripts/screenshots-windows.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
root=$PWD
build=${QUORVANTA_WINDOWS_BUILD_DIR:-build-win}
out=${1:-docs/screenshots/windows}
mkdir -p "$build" "$out"
build=$(cd "$build" && pwd)
out=$(cd "$out" && pwd)

qt=$(scripts/build-qt-mingw.sh)
xlsxwriter=$(scripts/build-xlsxwriter-mingw.sh)
gtest="$build/googletest"
if [[ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]]; then
  echo "screenshots-windows: run scripts/test-windows.sh first (it makes $build)" >&2
  exit 1
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANTA_BUILD_TESTS=ON -DGTest_DIR="$gtest/lib/cmake/GTest" \
  -DCMAKE_PREFIX_PATH="$qt;$xlsxwriter" -DQUORVANTA_BUILD_GUI=ON >/dev/null
cmake --build "$build" --target quorvanta-screenshots master_lists qt_translations

# A prefix with a display driver, apart from the tests' display-less one: a
# wineserver keeps the display driver it started with.
export WINEPREFIX="$build/wine-display" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[[ -f "$WINEPREFIX/system.reg" ]] || { wineboot -i >/dev/null 2>&1 && wineserver -w; }
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" \
  timeout 300 wine "$(winpath "$build/bin/quorvanta-screenshots.exe")" "$(winpath "$out")" </dev/null || status=$?
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
ls -l "$out"/*.png >&2
exit $status
