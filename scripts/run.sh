#!/usr/bin/env bash
# Installs, builds and starts Vantrel. With neither VANTREL_COM4 nor
# VANTREL_COM3 set, COM4 is the project's simulated device.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/lib.sh"
"$root/scripts/install-deps.sh" run
"$root/scripts/build.sh" release

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: no display; start it from a desktop session" >&2
    exit 1
fi

if [ -z "${VANTREL_COM4:-}" ] && [ -z "${VANTREL_COM3:-}" ]; then
    dir="$(mktemp -d)"
    trap 'kill $sim_pid 2>/dev/null; rm -rf "$dir"' EXIT
    start_simdevice "$root/build/release/tools/vantrel-simdevice" "$dir/com4" \
        --pattern sine --line-time --latency 1 >/dev/null
    export VANTREL_COM4="$dir/com4"
    echo "run.sh: COM4 is the simulated device at $VANTREL_COM4"
fi
"$root/build/release/src/vantrel"
