#!/usr/bin/env bash
# Installs, builds and runs every test: once as built for use, once more
# under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

"$root/scripts/build.sh" test
(cd "$root/build/test" && ctest --output-on-failure --timeout 600 -j2)

"$root/scripts/build.sh" sanitize
(cd "$root/build/sanitize" && \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS="suppressions=$root/tests/lsan.supp" \
    ctest --output-on-failure --timeout 900 -j2)
