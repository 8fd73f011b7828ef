#!/usr/bin/env bash
# Makes docs/screenshot.png: the real window on a virtual X display after one
# Start against the simulated device; docs/trend.png: the trend window after
# two minutes of Auto against a device whose readings drift; and
# docs/recording.png: a recording of that device opened in a window of its
# own, the pointer on a run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/lib.sh"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
bin="$root/build/release"
dir="$(mktemp -d)"
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; rm -rf "$dir"; }
trap cleanup EXIT

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp &
pids+=($!)
for _ in $(seq 50); do DISPLAY="$display" xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
start_simdevice "$bin/tools/vantrel-simdevice" "$dir/com4" --pattern sine --line-time >/dev/null
pids+=("$sim_pid")

export DISPLAY="$display" QT_QPA_PLATFORM=xcb VANTREL_COM4="$dir/com4"
"$bin/src/vantrel" &
app=$!
window="$(window_named '^ADR7-250$')"
sleep 0.5
# Start sits at 240, 5520 twips, 1095 x 375: its middle is pixel 52, 380.
xdotool mousemove --window "$window" 52 380 click 1
sleep 1
mkdir -p "$root/docs"
import -window "$window" "$root/docs/screenshot.png"
end_program "$app" # before its display goes
kill "$sim_pid"

start_simdevice "$bin/tools/vantrel-simdevice" "$dir/com4" --pattern drift --line-time >/dev/null
pids+=("$sim_pid")
"$bin/src/vantrel" &
app=$!
window="$(window_named '^ADR7-250$')"
# Auto sits at 1680, 5520 twips, 975 x 375: its middle is pixel 144, 380.
xdotool mousemove --window "$window" 144 380 click 1
sleep 120
xdotool windowfocus --sync "$window" key ctrl+t
trend="$(window_named '^ADR7-250 trend$')"
sleep 1
import -window "$trend" "$root/docs/trend.png"
end_program "$app"

"$bin/src/vantrel" --measure --runs 240 >"$dir/bench-A1.csv"
"$bin/src/vantrel" "$dir/bench-A1.csv" &
app=$!
recording="$(window_named '^bench-A1.csv - ADR7-250 trend$')"
sleep 1
xdotool mousemove --window "$recording" 420 260
sleep 0.5
import -window "$recording" "$root/docs/recording.png"
end_program "$app"
echo "screenshot.sh: wrote docs/screenshot.png, docs/trend.png and docs/recording.png"
