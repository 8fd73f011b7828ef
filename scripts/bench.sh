#!/usr/bin/env bash
# Installs, builds (optimised) and runs the benchmark; its tables go to stdout.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" bench
QT_QPA_PLATFORM=offscreen "$root/build/bench/bench/vantrel-bench" "$@"
