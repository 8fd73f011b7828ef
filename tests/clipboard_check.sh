#!/usr/bin/env bash
# The real program on a real X display (Xvfb) against the simulated device:
# after one Start, Ctrl+C puts the 24 readings and the mean, as the window
# shows them, on the X clipboard, where another program (xclip) reads them.
#   clipboard_check.sh VANTREL SIMDEVICE
set -euo pipefail
program="$1"; simdevice="$2"
source "$(dirname "$0")/../scripts/lib.sh"
begin_check clipboard_check

start_simdevice "$simdevice" "$scratch/com4" --log --pattern sequence:51,102,153,204,255,37 \
    >"$scratch/device.log"
pids+=("$sim_pid")
start_xvfb
export LC_ALL=C

VANTREL_COM4="$scratch/com4" "$program" &
app=$!
pids+=("$app")
window="$(window_named '^ADR7-250$')"
answers() { grep -c '^answer ' "$scratch/device.log" || true; }
# Start sits at 240, 5520 twips, 1095 x 375: its middle is pixel 52, 380.
xdotool mousemove --window "$window" 52 380 click 1
run_done() { [ "$(answers)" -ge 32 ]; }
wait_for 10 run_done || fail "the run did not take 32 readings"
# The run holds the window until its results are shown; the keys wait for it.
xdotool windowfocus --sync "$window" key ctrl+c
copied() { xclip -o -selection clipboard >"$scratch/copied" 2>/dev/null && [ -s "$scratch/copied" ]; }
wait_for 10 copied || fail "nothing came on the clipboard"

# What the device sent: its first 24 answers, in volts, and their mean as the
# window computes it (single precision for the mean of the readings).
expected="$(grep '^answer ' "$scratch/device.log" | head -n 24 | awk '
    { r[NR] = $2; total += $2 }
    END {
        for (k = 1; k <= 24; ++k) printf "\t%.3f", r[k] * 5.083 / 255
        printf "\t%.3f\n", total / 24 * 5.083 / 255
    }')"
got="$(sed -n 2p "$scratch/copied" | cut -f2-)"
[ "$(printf '\t%s' "$got")" = "$expected" ] || fail "copied \"$got\", the device sent \"$expected\""
head -n1 "$scratch/copied" | grep -q "^Time	Reading 1 (V)	" || fail "no header row"
kill -TERM "$app"
wait "$app" || fail "the program did not end cleanly"
echo "clipboard_check: Ctrl+C put the 24 readings and the mean on the X clipboard"
