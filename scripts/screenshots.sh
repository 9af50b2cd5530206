#!/usr/bin/env bash
# Writes the pictures of the desktop program into docs/screenshots: the main
# window with each view (audit, aggregation, result with its chart and
# installation list), the user-information dialog, the progress dialog in
# the middle of a scan, the print dialog with the confirmation table, the
# update dialog and the settings dialog. Runs the program under Xvfb
# (xvfb-run) with a sample program folder made for the purpose.
#   scripts/screenshots.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
build=${QUORVANTA_BUILD_DIR:-build}
out=${1:-docs/screenshots}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANTA_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --target quorvanta-screenshots master_lists
mkdir -p "$out"
# As root, the web view of the print dialog needs Chromium without its sandbox.
if [[ $(id -u) -eq 0 ]]; then
  export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --no-sandbox --disable-gpu"
fi
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bin/quorvanta-screenshots" "$out"
