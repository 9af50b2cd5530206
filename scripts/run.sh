#!/usr/bin/env bash
# Builds the programs and audits this PC: the fixed drives are walked, the
# findings are saved as an audit file under build/bin/CheckOut/IPT.
# Any arguments replace the default audit options, e.g.
#   scripts/run.sh --group 감사팀 --pc-kind brand --detail
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
build=${QUORVANTA_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target quorvanta-cli master_lists
if [[ $# -eq 0 ]]; then
  set -- --group "${QUORVANTA_GROUP:-Quorvanta}" --pc-kind "${QUORVANTA_PC_KIND:-assembled}"
fi
exec "$build/bin/quorvanta-cli" audit "$@"
