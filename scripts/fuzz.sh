#!/usr/bin/env bash
# Fuzzes the reader of recordings and the drawing of what it read
# (tests/fuzz) with libFuzzer, under AddressSanitizer and
# UndefinedBehaviorSanitizer, for SECONDS in all (60), a third each in three
# time zones (one without daylight saving, one with, one half an hour off).
# Seeded with the program's own records in every kind it reads back, and
# with the cases kept in tests/fuzz/cases. A finding stops the run with a
# non-zero status and is left in build/fuzz/findings: add it to
# tests/fuzz/cases, where the reader's test reads it on every run.
#
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/lib.sh"
seconds="${1:-60}"
install_packages clang libclang-rt-14-dev cmake ninja-build qt6-base-dev qt6-serialport-dev qt6-svg-dev

build="$root/build/fuzz"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g"
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVANTREL_FUZZ=ON -DVANTREL_BUILD_TESTS=OFF "-DCMAKE_CXX_FLAGS=$flags" \
    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" "${launcher[@]}" >/dev/null
cmake --build "$build" --target fuzz_recording fuzz_seeds

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/corpus" "$scratch/seeds" "$build/findings"
"$build/tests/fuzz/fuzz_seeds" "$scratch/seeds"
cp "$root"/tests/fuzz/cases/* "$scratch/seeds/"

share=$(( (seconds + 2) / 3 ))
for zone in UTC Europe/Berlin Asia/Kolkata; do
    echo "fuzz: $share s in $zone" >&2
    TZ="$zone" QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$build/tests/fuzz/fuzz_recording" -max_total_time="$share" -max_len=65536 \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/findings/" "$scratch/corpus" "$scratch/seeds" 2>"$scratch/log" || {
            tail -60 "$scratch/log" >&2
            echo "fuzz: a finding in $zone, kept in $build/findings; add it to tests/fuzz/cases" >&2
            exit 1
        }
    grep -E '^stat::number_of_executed_units|^Done' "$scratch/log" >&2 || true
done
echo "fuzz: no finding in $seconds s" >&2
