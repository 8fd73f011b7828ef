#!/usr/bin/env bash
# Installs the Debian package on this machine as a user would, with apt-get,
# starts the installed program against the simulated device, ends it as a
# logout would, and removes the package.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/lib.sh"
"$root/scripts/build.sh" test
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
(cd "$root/build/test" && cpack -G DEB -B "$out" >/dev/null)
DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq "$out"/vantrel_*.deb >/dev/null
check_program_runs "$(command -v vantrel)" "$root/build/test/tools/vantrel-simdevice" "$out"
echo "check-install: $(command -v vantrel) from $(basename "$out"/vantrel_*.deb) starts, opens the device and ends cleanly"
DEBIAN_FRONTEND=noninteractive as_root apt-get remove -y -qq vantrel >/dev/null
