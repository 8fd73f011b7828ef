#!/usr/bin/env bash
# The real program on a real X display (Xvfb) against the simulated device,
# recording as a user does: Ctrl+R, a name typed into the file dialog, Auto,
# and Ctrl+R again to stop. The file holds a header and one record for each
# run completed while recording, each the readings that the device sent; a
# program ended while recording leaves every completed run in the file; one
# killed with SIGKILL leaves whole records only; a disk whose every sync
# takes a second keeps up with Auto.
#   record_check.sh VANTREL SIMDEVICE SLOWSYNC
set -euo pipefail
program="$1"; simdevice="$2"; slowsync="$3"
source "$(dirname "$0")/../scripts/lib.sh"
begin_check record_check

start_simdevice "$simdevice" "$scratch/com4" --log --pattern noise:9 --line-time \
    >"$scratch/device.log"
pids+=("$sim_pid")
start_xvfb
export LC_ALL=C HOME="$scratch/home"
mkdir -p "$HOME"
answers() { grep -c '^answer ' "$scratch/device.log" || true; }

# start_program [NAME=VALUE]...: the program, with those in its environment.
start_program() {
    base="$(answers)"
    env VANTREL_COM4="$scratch/com4" "$@" "$program" &
    app=$!
    pids+=("$app")
    window="$(window_named '^ADR7-250$')"
}
title() { xdotool getwindowname "$window"; }
record_to() {
    xdotool windowfocus --sync "$window" key ctrl+r
    local dialog
    dialog="$(window_named '^Record runs to file$')"
    # The name field has the focus, the suggested name selected.
    xdotool windowfocus --sync "$dialog" key ctrl+a type --delay 5 "$1"
    xdotool key Return
    recording() { title | grep -q '^ADR7-250 (recording: '; }
    wait_for 10 recording || fail "recording to $1 did not start: the title reads \"$(title)\""
}
click_auto() {
    # Auto sits at 1680, 5520 twips, 975 x 375: its middle is pixel 144, 380.
    xdotool mousemove --window "$window" 144 380 click 1
}
records() { tail -n +2 "$1" | grep -c . || true; }

# The runs the device answered since the program started, one line each: the
# 24 table readings in volts, comma-separated, as a record holds them.
runs_sent() {
    grep '^answer ' "$scratch/device.log" | tail -n +$((base + 1)) | awk '
        { r[n++] = $2 }
        END {
            for (run = 0; (run + 1) * 32 <= n; ++run) {
                line = ""
                for (k = 0; k < 24; ++k)
                    line = line (k ? "," : "") sprintf("%.3f", r[run * 32 + k] * 5.083 / 255)
                print line
            }
        }'
}
# Each record's readings are those of one run the device answered, the
# records of consecutive runs in order; prints the first and last run's index.
check_records() {
    local file="$1"
    head -n1 "$file" | grep -q '^time,port,device,reading1_V,.*,mean_V,min_V,max_V,sd_V$' \
        || fail "$file has no header"
    [ "$(grep -c '^time,' "$file")" -eq 1 ] || fail "$file has more than one header"
    runs_sent >"$scratch/sent"
    tail -n +2 "$file" | cut -d, -f4-27 >"$scratch/recorded"
    local first
    first="$(grep -n -x -F -f <(head -n1 "$scratch/recorded") "$scratch/sent" | head -n1 | cut -d: -f1)"
    [ -n "$first" ] || fail "the first record of $file is no run the device answered"
    local count
    count="$(wc -l <"$scratch/recorded")"
    tail -n +"$first" "$scratch/sent" | head -n "$count" | cmp -s - "$scratch/recorded" \
        || fail "the records of $file are not the runs the device answered, in order"
    echo "$first $((first + count - 1))"
}

# Recording, Auto, 5 s, recording stopped while Auto goes on.
start_program
record_to "$scratch/first.csv"
click_auto
sleep 5
xdotool windowfocus --sync "$window" key ctrl+r
stopped() { [ "$(title)" = ADR7-250 ]; }
wait_for 10 stopped || fail "recording did not stop: the title reads \"$(title)\""
at_stop="$(records "$scratch/first.csv")"
sleep 1
[ "$(records "$scratch/first.csv")" -eq "$at_stop" ] || fail "runs were recorded after the stop"
[ "$at_stop" -ge 2 ] || fail "5 s of Auto recorded $at_stop runs"
read -r _ _ <<<"$(check_records "$scratch/first.csv")"

# Recording again, to a second file, ended by SIGTERM: every run completed
# since it started is in it.
xdotool windowfocus --sync "$window" key ctrl+r
dialog="$(window_named '^Record runs to file$')"
xdotool windowfocus --sync "$dialog" key ctrl+a type --delay 5 "$scratch/second.csv"
xdotool key Return
wait_for 10 sh -c "[ \"\$(tail -n +2 '$scratch/second.csv' 2>/dev/null | grep -c .)\" -ge 2 ]" \
    || fail "no runs were recorded to second.csv"
end_program "$app" || fail "SIGTERM while recording ended the program with status $?"
read -r _ last <<<"$(check_records "$scratch/second.csv")"
completed=$(( ($(answers) - base) / 32 ))
[ "$last" -eq "$completed" ] \
    || fail "the program ended after $completed runs; the file's last record is run $last"
[ -z "$(lock_files_of "$app")" ] || fail "the program left its lock file"

# A disk whose every sync takes a second, Auto for 10 s, then SIGTERM: the
# runs that wait for the disk go in groups, and the file holds every run but
# the last one or two. (Counted, not matched run by run: on a loaded machine
# an answer later than its wait costs the device an extra request, which
# shifts the runs the device log shows.)
start_program LD_PRELOAD="$slowsync" ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0"
record_to "$scratch/slow.csv"
click_auto
sleep 10
end_program "$app" || fail "SIGTERM on a slow disk ended the program with status $?"
completed=$(( ($(answers) - base) / 32 ))
head -n1 "$scratch/slow.csv" | grep -q '^time,port,device,reading1_V,' || fail "slow.csv has no header"
[ "$(grep -c '^time,' "$scratch/slow.csv")" -eq 1 ] || fail "slow.csv has more than one header"
[ "$(tail -c1 "$scratch/slow.csv" | od -An -c | tr -d ' ')" = '\n' ] \
    || fail "slow.csv ends in the middle of a record"
awk -F, 'NF != 31 { exit 1 }' "$scratch/slow.csv" || fail "slow.csv holds a broken record"
slow="$(records "$scratch/slow.csv")"
[ "$slow" -ge 2 ] && [ "$slow" -ge $((completed - 2)) ] \
    || fail "on a slow disk the program ended after about $completed runs; the file holds $slow"
[ -z "$(lock_files_of "$app")" ] || fail "the program left its lock file"

# A disk that stops answering under one file (a network share gone): stopped,
# and a recording to another file begun, that file gets every run of 10 s of
# Auto (every sync takes a second there: the runs go in groups); the stalled
# disk is said in the title; SIGTERM ends the program within twice the 5 s
# it waits for a disk.
start_program LD_PRELOAD="$slowsync" VANTREL_STUCK_SYNC=share.csv \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0"
record_to "$scratch/share.csv"
click_auto
wait_for 10 sh -c "[ -s '$scratch/share.csv' ]" || fail "share.csv was not begun"
xdotool windowfocus --sync "$window" key ctrl+r
record_to "$scratch/local.csv"
from="$(answers)"
sleep 10
stalled() { title | grep -q 'share.csv" has not answered for'; }
wait_for 10 stalled || fail "the stalled disk is not said: the title reads \"$(title)\""
started=$SECONDS
end_program "$app" || fail "SIGTERM with a stalled disk ended the program with status $?"
[ $((SECONDS - started)) -le 10 ] || fail "SIGTERM with a stalled disk took $((SECONDS - started)) s"
completed=$(( ($(answers) - from) / 32 ))
local_runs="$(records "$scratch/local.csv")"
[ "$local_runs" -ge 2 ] && [ "$local_runs" -ge $((completed - 2)) ] \
    || fail "with share.csv stalled, Auto completed about $completed runs; local.csv holds $local_runs"
check_records "$scratch/local.csv" >/dev/null
[ -z "$(lock_files_of "$app")" ] || fail "the program left its lock file"

# SIGKILL while recording: whole records only.
start_program
record_to "$scratch/killed.csv"
click_auto
wait_for 10 sh -c "[ \"\$(tail -n +2 '$scratch/killed.csv' | grep -c .)\" -ge 3 ]" \
    || fail "no runs were recorded to killed.csv"
kill -KILL "$app"
wait "$app" 2>/dev/null || true
for lock in $(lock_files_of "$app"); do rm -f "$lock"; done
[ "$(tail -c1 "$scratch/killed.csv" | od -An -c | tr -d ' ')" = '\n' ] \
    || fail "killed.csv ends in the middle of a record"
awk -F, 'NF != 31 { exit 1 }' "$scratch/killed.csv" || fail "killed.csv holds a broken record"
check_records "$scratch/killed.csv" >/dev/null
echo "record_check: recorded $at_stop runs in 5 s of Auto, each as the device sent it; $slow runs in 10 s on a disk syncing once a second; $local_runs of about $completed runs in 10 s beside a stalled disk; whole records after SIGTERM and SIGKILL"
