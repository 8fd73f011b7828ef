#!/usr/bin/env bash
# Configures and builds into build/<kind>: release (the program and the
# simulated device, as a user builds them: a newer compiler's warning does
# not stop it), bench (optimised, with the benchmark), test, or sanitize
# (AddressSanitizer and UndefinedBehaviorSanitizer). Warnings are errors in
# all but release.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kind="${1:-release}"
flags=(-DVANTREL_WERROR=ON)
case "$kind" in
    release) flags=(-DCMAKE_BUILD_TYPE=Release -DVANTREL_WERROR=OFF -DVANTREL_BUILD_TESTS=OFF) ;;
    bench) flags+=(-DCMAKE_BUILD_TYPE=Release) ;;
    test) flags+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    sanitize)
        san="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
        flags+=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS=$san" "-DCMAKE_EXE_LINKER_FLAGS=$san") ;;
    *) echo "build.sh: unknown kind $kind" >&2; exit 2 ;;
esac
# Where ccache is installed, a tree built before (a fresh clone at the same
# path, say) is not compiled again.
if command -v ccache >/dev/null; then flags+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root" -B "$root/build/$kind" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$root/build/$kind"
