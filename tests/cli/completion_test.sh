#!/usr/bin/env bash
# printer-settings-cli's bash completion, sourced into this bash and called as bash calls it
# (COMP_WORDS, COMP_CWORD, COMP_LINE, COMP_POINT), with the program on the emulated printer
# "TX-300" and folders of its own.
# Usage: completion_test.sh PRINTER_SETTINGS_CLI COMPLETION_FILE
set -uo pipefail
cli=$1 completion=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/files"
mkdir -m 0700 "$work/runtime"
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/state
export PRINTER_SETTINGS_BACKEND=emulator PRINTER_SETTINGS_LANG=EN LC_ALL=C.UTF-8
unset PRINTER_SETTINGS_USB PRINTER_SETTINGS_PRINTERS PRINTER_SETTINGS_DRIVERS PRINTER_SETTINGS_EMULATOR_MENU

# shellcheck source=/dev/null
source "$completion"
function=$(complete -p printer-settings-cli 2>/dev/null | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
[ -n "$function" ] || { echo "FAIL: the file registers no completion function for printer-settings-cli"; exit 1; }

passed=0 failed=0
# complete WORD...: COMPREPLY, one a line, sorted, for the command line of these words (the
# last is the word at the cursor), split as bash splits it.
complete_words() {
    COMP_WORDS=("$cli" "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$function" printer-settings-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}
# check MODE EXPECTED WORD...: MODE "is": COMPREPLY is exactly EXPECTED ("|" between the
# entries, "" for none); "has": it holds each of them; "lacks": it holds none of them.
check() {
    local mode=$1 expected=$2 got entry ok=1
    shift 2
    got=$(complete_words "$@")
    case $mode in
        is) [ "$got" = "$(tr '|' '\n' <<<"$expected" | sed '/^$/d' | LC_ALL=C sort)" ] || ok=0 ;;
        has | lacks)
            while IFS= read -r entry; do
                if grep -qxF -- "$entry" <<<"$got"; then [ "$mode" = has ] || ok=0; else [ "$mode" = lacks ] || ok=0; fi
            done < <(tr '|' '\n' <<<"$expected")
            ;;
    esac
    if ((ok)); then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAIL: [%s] %s %s\n  got: %s\n' "$*" "$mode" "$expected" "$(tr '\n' '|' <<<"$got")"
    fi
}

kept_menu="$XDG_RUNTIME_DIR/Quillory Printer/TX-300.DAT"

# Before the printer's menu was fetched: printers and options complete, items do not, and
# completing fetched nothing (the TX-300 driver's menu is of version 1: only the printer has it).
check is "TX-300" items ""
check is "" set TX-300 Black
check is "" get TX-300 ""
[ ! -e "$kept_menu" ] || { echo "FAIL: completing an item fetched the printer's menu"; failed=$((failed + 1)); }

"$cli" menu TX-300 >/dev/null || { echo "FAIL: printer-settings-cli menu TX-300 failed"; exit 1; }
[ -s "$kept_menu" ] || { echo "FAIL: the printer's menu was not kept in $kept_menu"; exit 1; }
touch "$work/files/tx300.json" "$work/files/other.json"

# The command line so far, and what completes.
check has "items|set|get|restore|check-menu|lock" ""
check is "items" it
check is "clock|counters|check-menu" c
check is "levels" le
check is "--openmetrics|--json|--log|--help" levels TX-300 --
check is "TX-300" levels TX-300 T
check is "--help|--version" --
check is "--names|--json|--log|--help" list --
check is "--page|--names|--offline|--json|--log|--help" items TX-300 --
check is "--report|--json|--log|--help" doctor --
check has "--check|--item-by-item" set TX-300 BlackMark=On --
check is "TX-300" get T
check is "" get Nowhere ""
check is "100|0|128|129|191|all" items TX-300 --page ""
check is "128|129" items TX-300 --page 12
check is "all" items TX-300 --page = a
check has "LineSpacing|BlackMark|BeeperAlerts" get TX-300 ""
check is "BlackMark|BlackMarkMode|BlackMarkPageLock" get TX-300 LineSpacing Black
check is "BlackMarkPageLock" get TX-300 BlackMarkP
check has "BlackMark=|LineSpacing=" set TX-300 ""
check lacks "BlackMark|TX-300" set TX-300 ""
check is "BlackMarkMode=" set TX-300 BlackMarkM
check is "Off|On" set TX-300 BlackMark =
check is "Off|On" set TX-300 BlackMark = ""
check is "Off" set TX-300 BlackMark = Of
check is "On" set TX-300 LineSpacing = 24 BlackMark = On
check has 'Paper\ end|Cover\ open' set TX-300 BeeperAlerts =
check is 'Paper\ end' set TX-300 BeeperAlerts = 'Paper\ e'
check is "" set TX-300 NoSuchItem =
check is "release-screen|release-paper-box|lock-paper-box" lock TX-300 ""
check is "0|1|2|3|4" dry-time TX-300 ""
check is "$work/files/other.json|$work/files/tx300.json" restore TX-300 "$work/files/"
check is "$work/files/tx300.json" apply "$work/files/t"
check is "TX-300" apply "$work/files/tx300.json" ""
check is "$work/files/tx300.json" backup TX-300 -o "$work/files/t"
check is "$work/files/tx300.json" get TX-300 --log "$work/files/t"
check is "$work/files/tx300.json" doctor --report "$work/files/t"
check is "$work/files/tx300.json" get TX-300 --log = "$work/files/t"

# Completing asks the program only: with the printer's queue paused, item names still come.
printers=$work/printers.ini
"$cli" list --json >/dev/null
cp "$XDG_RUNTIME_DIR/emulated-printers.ini" "$printers"
sed -i 's/^Offline=0/Offline=1/' "$printers"
PRINTER_SETTINGS_PRINTERS=$printers check has "BlackMark" get TX-300 Black

echo "completion: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
