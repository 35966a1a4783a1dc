#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on the built-in emulated printer
# (no hardware, no CUPS server, no root). Arguments are passed to the program; the default is
# printer "TX-300" in run mode 100 (the main view in stand-alone mode).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
export PRINTER_SETTINGS_BACKEND=${PRINTER_SETTINGS_BACKEND:-emulator}
if [ $# -eq 0 ]; then set -- TX-300 100; fi
exec "${PS_BUILD_DIR:-build}/bin/printer-settings" "$@"
