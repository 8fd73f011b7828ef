#!/usr/bin/env bash
# Installs, builds and runs the endurance test with a chaotic simulated
# device: RUNS runs (2000 unless given) through the real window and serial
# layer, then the counts of what happened.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-2000}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" test
VANTREL_CHAOS_RUNS="$runs" QT_QPA_PLATFORM=offscreen QTEST_FUNCTION_TIMEOUT=7200000 \
    "$root/build/test/tests/tst_endurance" -maxwarnings 0 chaoticDeviceNeverMixesUpReadings
