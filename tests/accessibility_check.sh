#!/usr/bin/env bash
# The real program on a real X display (Xvfb) with the accessibility bus
# (at-spi2-core) and a real AT-SPI client (pyatspi, as Orca uses), against
# the simulated device: after one run, every cell and the readout give the
# value the device sent, and the readout announced its change once.
#   accessibility_check.sh VANTREL SIMDEVICE
set -euo pipefail
program="$1"; simdevice="$2"
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${VANTREL_IN_SESSION:-}" ]; then
    # A session bus of our own, ended with this check.
    exec env VANTREL_IN_SESSION=1 dbus-run-session -- bash "$0" "$@"
fi
source "$here/../scripts/lib.sh"
begin_check accessibility_check

start_xvfb
export LC_ALL=C
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
bus_up() { dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; }
wait_for 10 bus_up || fail "the accessibility bus did not start"

start_simdevice "$simdevice" "$scratch/com4" --log --pattern sequence:51,102,153,204,255,37 \
    >"$scratch/device.log"
pids+=("$sim_pid")
# As a desktop with a screen reader running asks Qt for its bridge.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 VANTREL_COM4="$scratch/com4" "$program" &
app=$!
pids+=("$app")

timeout 60 /usr/bin/python3 "$here/accessibility_client.py" "$scratch/device.log" \
    >"$scratch/heard" || fail "the client did not finish: $(cat "$scratch/heard")"

expected="$(grep '^answer ' "$scratch/device.log" | head -n 24 | awk '
    { r[NR] = $2; total += $2 }
    END {
        print "announcements 1"
        for (k = 1; k <= 24; ++k) printf "Reading %d: %.3f V\n", k, r[k] * 5.083 / 255
        printf "Mean: %.3f V\n", total / 24 * 5.083 / 255
    }')"
heard="$(sort -V "$scratch/heard")"
expected="$(sort -V <<<"$expected")"
[ "$heard" = "$expected" ] || fail "a screen reader heard:
$heard
the device sent:
$expected"
kill -TERM "$app"
wait "$app" || fail "the program did not end cleanly"
echo "accessibility_check: over AT-SPI all 24 readings and the mean read as sent; one announcement"
