#!/usr/bin/env bash
# Configures and builds into build/<kind> (release or test); extra arguments go to CMake.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kind="${1:-release}"; shift || true
case "$kind" in
    release) type=Release ;;
    test) type=RelWithDebInfo ;;
    *) type=Debug ;;
esac
cmake -S "$root" -B "$root/build/$kind" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DVANTREL_WERROR=ON "$@" >/dev/null
cmake --build "$root/build/$kind"
