#!/usr/bin/env bash
# ansible-doc shows each module of the collection without a warning or an error.
set -euo pipefail
collection=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/ansible_collections/printer_settings"
cp -r "$collection" "$work/ansible_collections/printer_settings/printers"
status=0
for module in printer_settings printer_settings_info; do
  if ! ANSIBLE_COLLECTIONS_PATH=$work ANSIBLE_HOME=$work/home ansible-doc -t module "printer_settings.printers.$module" \
       >"$work/$module.out" 2>"$work/$module.err"; then
    echo "FAILED  ansible-doc $module"; cat "$work/$module.err"; status=1; continue
  fi
  if [ -s "$work/$module.err" ]; then
    echo "FAILED  ansible-doc $module wrote to standard error:"; cat "$work/$module.err"; status=1; continue
  fi
  if ! grep -q "^OPTIONS" "$work/$module.out" || ! grep -q "^EXAMPLES" "$work/$module.out" || ! grep -q "^RETURN VALUES" "$work/$module.out"; then
    echo "FAILED  ansible-doc $module lacks options, examples or return values"; status=1; continue
  fi
  echo "ok      ansible-doc $module"
done
exit $status
