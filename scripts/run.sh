#!/usr/bin/env bash
# Builds the programs and runs the main job.
# With a display (DISPLAY or WAYLAND_DISPLAY set) it starts the desktop
# program `quorvanta` on the program folder build/bin; any arguments go to it
# (e.g. --root DIR to audit a mounted disk, or a file to open).
# Without a display (or with QUORVANTA_NO_GUI=1) it audits this PC with the
# command line: the fixed drives are walked, the findings are saved as an
# audit file under build/bin/CheckOut/IPT. Any arguments then replace the
# default audit options, e.g.
#   scripts/run.sh --group 감사팀 --pc-kind brand --detail
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
build=${QUORVANTA_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [[ -z "${QUORVANTA_NO_GUI:-}" && ( -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ) ]]; then
  cmake --build "$build" --target quorvanta master_lists
  exec "$build/bin/quorvanta" "$@"
fi
cmake --build "$build" --target quorvanta-cli master_lists
if [[ $# -eq 0 ]]; then
  set -- --group "${QUORVANTA_GROUP:-Quorvanta}" --pc-kind "${QUORVANTA_PC_KIND:-assembled}"
fi
exec "$build/bin/quorvanta-cli" audit "$@"
