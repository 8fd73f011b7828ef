#!/usr/bin/env bash
# The real program on a real X display (Xvfb) against the simulated device,
# ended the ways a system ends programs: SIGTERM, SIGINT and SIGHUP, once
# idle and once during a run, must end it with status 0, the run finished
# and no lock file left; a display that goes away must still leave no lock.
#   quit_check.sh VANTREL SIMDEVICE
set -euo pipefail
program="$1"; simdevice="$2"
source "$(dirname "$0")/../scripts/lib.sh"
begin_check quit_check

# A device that takes 50 ms a reading: a run lasts about 1.6 s.
start_simdevice "$simdevice" "$scratch/com4" --log --latency 50 >"$scratch/device.log"
pids+=("$sim_pid")
pty="$(readlink "$scratch/com4")"
opened() { ls -l "/proc/$1/fd" 2>/dev/null | grep -q -- "$pty"; }
answers() { grep -c '^answer ' "$scratch/device.log" || true; }
start_xvfb

start_program() {
    VANTREL_COM4="$scratch/com4" "$program" &
    app=$!
    wait_for 10 opened "$app" || fail "the program did not open the device"
}

for signal in TERM INT HUP; do
    for when in idle run; do
        start_program
        if [ "$when" = run ]; then
            window="$(window_named '^ADR7-250$')"
            before="$(answers)"
            # Start sits at 240, 5520 twips, 1095 x 375: its middle is pixel 52, 380.
            xdotool mousemove --window "$window" 52 380 click 1
            run_started() { [ "$(answers)" -gt "$before" ]; }
            wait_for 10 run_started || fail "the run did not start"
        fi
        kill -"$signal" "$app"
        status=0
        wait "$app" || status=$?
        [ "$status" -eq 0 ] || fail "SIG$signal ($when) ended the program with status $status"
        if [ "$when" = run ]; then
            [ "$(answers)" -ge $((before + 32)) ] || fail "SIG$signal cut a run short"
        fi
        [ -z "$(lock_files_of "$app")" ] || fail "SIG$signal ($when) left the lock file"
    done
done

# The display goes away under the program.
start_program
kill "$xvfb_pid"
wait_for 10 sh -c "! kill -0 $app 2>/dev/null" || fail "the program outlived its display"
wait "$app" || true
[ -z "$(lock_files_of "$app")" ] || fail "the lock file outlived the display"
echo "quit_check: SIGTERM, SIGINT and SIGHUP end the program cleanly, idle and in a run; so does a lost display"
