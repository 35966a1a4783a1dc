#!/usr/bin/env bash
# Builds the test suite with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/
# (no benchmarks) and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
# Leaks inside system libraries the tests load (fonts, GLib, D-Bus) are theirs, not ours.
export LSAN_OPTIONS="suppressions=$PWD/.ci/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
PS_BUILD_DIR=${PS_BUILD_DIR:-build-asan} exec scripts/test.sh -DPS_SANITIZE=ON -DPS_BUILD_BENCH=OFF "$@"
