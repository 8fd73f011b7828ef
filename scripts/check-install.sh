#!/usr/bin/env bash
# Installs the Debian package on this machine as a user would, with apt-get,
# starts the installed program against the simulated device, and removes it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh" test
out="$(mktemp -d)"
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; rm -rf "$out"; }
trap cleanup EXIT
(cd "$root/build/test" && cpack -G DEB -B "$out" >/dev/null)
sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$out"/vantrel_*.deb >/dev/null

"$root/build/test/tools/vantrel-simdevice" --link "$out/com4" >/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -e "$out/com4" ] && break; sleep 0.1; done
VANTREL_COM4="$out/com4" QT_QPA_PLATFORM=offscreen vantrel &
app=$!
pids+=($app)
sleep 1.5
kill -0 "$app" || { echo "check-install: the installed program did not stay up" >&2; exit 1; }
echo "check-install: $(command -v vantrel) from $(basename "$out"/vantrel_*.deb) starts"
DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq vantrel >/dev/null
