#!/usr/bin/env bash
# Runs the real-time suites (those against the simulated device) many times
# in a row, on a quiet machine and beside a CPU load (stress-ng), in the
# sanitizer and the plain build, and prints a pass count per suite with the
# lines of every failure. A suite that fails one run in twenty fails CI
# every few days: this is how to find out before.
#
#   scripts/soak.sh [--short N] [--short-plain N] [--endurance N] [--builds "sanitize test"]
#                   [--loads "quiet loaded"] [--suites "tst_commandline ..."] [--fuzz SECONDS]
#   scripts/soak.sh --fresh N [--loads "quiet loaded"]
#
# --short N: runs of the short suites (serial layer, end to end, faults,
# command line)
# quiet and as many loaded, in the sanitizer build (30); --short-plain N the
# same in the plain build (10); --endurance N: runs of the endurance suite,
# itself a long run, in each build (2). Logs of failed runs are printed and
# removed with the rest. --suites names the short suites to run (all four),
# for a change that touches only some of them. --fuzz SECONDS: how long the
# reader's fuzz target runs (scripts/fuzz.sh) after the rounds (600; 0 for
# none).
#
# --fresh N: instead, N times for each load, clones the repository's
# committed HEAD afresh and runs ./scripts/test.sh in the clone, as CI and a
# new contributor do: the first run of a fresh tree is theirs. Each clone goes
# to the same path, build/fresh-clone, so that ccache, where it is installed,
# spares the builds (one fresh soak at a time); it is removed at the end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/lib.sh"
short=30 short_plain=10 endurance=2 builds="sanitize test" loads="quiet loaded" fresh=0 fuzz=600
suites="tst_seriallayer tst_endtoend tst_faults tst_commandline"
while [ $# -gt 0 ]; do
    case "$1" in
        --short) short="$2"; shift 2 ;;
        --short-plain) short_plain="$2"; shift 2 ;;
        --endurance) endurance="$2"; shift 2 ;;
        --builds) builds="$2"; shift 2 ;;
        --loads) loads="$2"; shift 2 ;;
        --fresh) fresh="$2"; shift 2 ;;
        --suites) suites="$2"; shift 2 ;;
        --fuzz) fuzz="$2"; shift 2 ;;
        *) echo "usage: soak.sh [--short N] [--short-plain N] [--endurance N] [--builds \"sanitize test\"] [--loads \"quiet loaded\"] [--suites \"tst_commandline ...\"] [--fuzz SECONDS] | --fresh N [--loads \"quiet loaded\"]" >&2
           exit 2 ;;
    esac
done
"$root/scripts/install-deps.sh"

scratch="$(mktemp -d)"
load_pid=""
cleanup()
{
    [ -n "$load_pid" ] && kill "$load_pid" 2>/dev/null && wait "$load_pid" 2>/dev/null
    rm -rf "$scratch"
    # Only the fresh mode's own clone: a short soak beside a fresh one must
    # not take the tree from under it.
    if [ "$fresh" -gt 0 ]; then rm -rf "$clone"; fi
}
clone="$root/build/fresh-clone"
trap cleanup EXIT
trap "exit 130" INT TERM HUP

start_load()
{
    stress-ng --cpu 2 --quiet &
    load_pid=$!
}

stop_load()
{
    kill "$load_pid" 2>/dev/null
    wait "$load_pid" 2>/dev/null || true
    load_pid=""
}

if [ "$fresh" -gt 0 ]; then
    commit="$(git -C "$root" rev-parse --short HEAD)"
    results=()
    failed=0
    for load in $loads; do
        [ "$load" = loaded ] && start_load
        passed=0
        for round in $(seq "$fresh"); do
            rm -rf "$clone"
            git clone -q "$root" "$clone"
            status=0
            started=$SECONDS
            (cd "$clone" && CI=true ./scripts/test.sh </dev/null) >"$scratch/log" 2>&1 || status=$?
            if [ "$status" -eq 0 ]; then
                passed=$((passed + 1))
            else
                failed=1
                {
                    echo "== fresh clone of $commit, $load, round $round: status $status"
                    grep -E -B2 -A12 '^(FAIL!|QFATAL)|ERROR: |runtime error|\*\*\*Failed|Errors while running' "$scratch/log" | head -80
                } >&2
            fi
            echo "soak: fresh clone of $commit, $load, round $round/$fresh: status $status in $((SECONDS - started)) s; $passed passed so far" >&2
        done
        [ "$load" = loaded ] && stop_load
        results+=("$(printf 'fresh clone of %s, %-7s ./scripts/test.sh %2d of %2d passed' "$commit" "$load" "$passed" "$fresh")")
    done
    echo
    printf '%s\n' "${results[@]}"
    exit "$failed"
fi

for build in $builds; do "$root/scripts/build.sh" "$build" >/dev/null; done

export QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='qt.qpa.*=false'
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"

failures="$scratch/failures"
: >"$failures"
summary=()

# soak BUILD LOAD RUNS SUITE...: RUNS rounds of the suites, one after another.
soak()
{
    local build="$1" load="$2" runs="$3" suite round status
    shift 3
    [ "$runs" -gt 0 ] || return 0
    declare -A passed=()
    for suite in "$@"; do passed[$suite]=0; done
    [ "$load" = loaded ] && start_load
    for round in $(seq "$runs"); do
        for suite in "$@"; do
            status=0
            timeout 3600 "$root/build/$build/tests/$suite" -maxwarnings 0 >"$scratch/log" 2>&1 || status=$?
            if [ "$status" -eq 0 ]; then
                passed[$suite]=$((passed[$suite] + 1))
            else
                {
                    echo "== $build, $load, $suite, round $round: status $status"
                    grep -E -A3 '^(FAIL!|QFATAL|QWARN)|ERROR: |runtime error' "$scratch/log" | head -40
                } | tee -a "$failures" >&2
            fi
        done
        echo "soak: $build $load round $round/$runs done;$(for suite in "$@"; do printf ' %s %d' "$suite" "${passed[$suite]}"; done) passed so far" >&2
    done
    [ -n "$load_pid" ] && stop_load
    for suite in "$@"; do
        summary+=("$(printf '%-9s %-7s %-16s %3d of %3d passed' "$build" "$load" "$suite" "${passed[$suite]}" "$runs")")
    done
}

# The quiet rounds first, the loaded ones last, so that other work (a CI
# run, say) can go on beside the loaded ones without spoiling the quiet.
for load in $loads; do
    for build in $builds; do
        runs=$short
        [ "$build" = test ] && runs=$short_plain
        soak "$build" "$load" "$runs" $suites
    done
    if [ "$load" = quiet ]; then
        for build in $builds; do soak "$build" quiet "$endurance" tst_endurance; done
    fi
done

if [ "$fuzz" -gt 0 ]; then
    if "$root/scripts/fuzz.sh" "$fuzz" >"$scratch/log" 2>&1; then
        summary+=("fuzz: no finding in $fuzz s")
    else
        summary+=("fuzz: a finding (build/fuzz/findings)")
        tail -40 "$scratch/log" | tee -a "$failures" >&2
    fi
fi

echo
printf '%s\n' "${summary[@]}"
if [ -s "$failures" ]; then
    echo
    echo "Failures:"
    cat "$failures"
    exit 1
fi
