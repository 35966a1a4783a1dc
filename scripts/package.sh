#!/usr/bin/env bash
# Installs what is missing, builds, and makes the Debian package (install it with:
# apt install ./build/package/printer-settings_*.deb).
#   scripts/package.sh [CMake options...]        this machine's architecture, from build/:
#                                                build/package/printer-settings_VERSION_ARCH.deb
#   scripts/package.sh arm64 [CMake options...]  for arm64, from build-arm64/ (scripts/cross.sh):
#                                                build-arm64/package/printer-settings_VERSION_arm64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -gt 0 ] && [[ $1 != -* ]]; then
  arch=$1
  shift
  scripts/cross.sh "$arch" "$@"
  build=${PS_BUILD_DIR:-build-$arch}
else
  scripts/install-deps.sh
  scripts/build.sh "$@"
  build=${PS_BUILD_DIR:-build}
fi
rm -f "$build"/package/printer-settings_*.deb
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$build/package"
ls "$build"/package/printer-settings_*.deb
