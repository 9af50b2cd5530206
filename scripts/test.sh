#!/usr/bin/env bash
# Builds everything and runs every test: the one command that CI runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
build=${QUORVANTA_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANTA_BUILD_TESTS=ON >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300
# Then the Windows build of the core, the command line and their tests under
# Wine (skipped with a message where MinGW-w64 or Wine cannot be had).
scripts/test-windows.sh "$build"
