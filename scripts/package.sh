#!/usr/bin/env bash
# Installs what is missing, builds, and makes the Debian package
# build/package/printer-settings_VERSION_ARCH.deb (install it with: apt install ./build/package/printer-settings_*.deb).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh "$@"
build=${PS_BUILD_DIR:-build}
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$build/package"
ls "$build"/package/printer-settings_*.deb
