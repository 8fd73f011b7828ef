#!/usr/bin/env bash
# Installs, builds (optimised) and runs the benchmark; its tables go to stdout.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
# Kst, the plotter that the month of recording is drawn beside.
source "$root/scripts/lib.sh"
install_packages kst
"$root/scripts/build.sh" bench
QT_QPA_PLATFORM=offscreen "$root/build/bench/bench/vantrel-bench" "$@"
