#!/usr/bin/env bash
# The recorder bar's benchmark beside the engine's, in one run on one test
# sound server: bench/recorder_bench.sh [seconds, default 60]
# Uses the programs of $BUILD_DIR/bin (default build/bin).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="${BUILD_DIR:-$ROOT/build}/bin"
source "$ROOT/scripts/services.sh"
trap stop_services EXIT
start_pulse
echo "== engine_bench (exports only, 30 s)"
"$BIN/engine_bench"
echo "== recorder_bench (the whole bar)"
"$BIN/recorder_bench" "${1:-60}"
