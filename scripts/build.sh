#!/usr/bin/env bash
# Configures and builds into build/ (extra CMake options may follow, e.g. -DPS_SANITIZE=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${PS_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build"
