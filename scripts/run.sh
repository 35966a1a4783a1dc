#!/usr/bin/env bash
# Installs what is missing, builds, and shows the bundled sample menu as the program loads it
# (pages, items, value titles in the program language, and any rule error).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
exec "${PS_BUILD_DIR:-build}/bin/printer-menu-check" "${1:-resources/Scheme/TX-300_Settings.Dat}"
