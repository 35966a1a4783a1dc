#!/usr/bin/env bash
# The Debian package as a user gets it.
# Usage: package_test.sh STEP BUILD_DIR SOURCE_DIR VERSION PROGRAM,PROGRAM,...
#   build     builds the package into BUILD_DIR/package (CPack, as scripts/package.sh does)
#   unpacked  unpacks it with dpkg-deb -x into a temporary root and runs the programs from there
#             (--version, the menu checker on the installed sample menu, run mode 101 on the
#             emulated printer, the bash completion of the commands) with a clean environment
#             and, where a mount namespace can be made, with the build and source trees covered
#             by empty folders
#   lintian   lintian reports no error and no warning
# Exit status 77 (skipped) where a tool it needs is missing.
set -euo pipefail
step=$1 build=$(cd "$2" && pwd) source=$(cd "$3" && pwd) version=$4
IFS=, read -r -a programs <<<"${5:-printer-settings}"

need() { command -v "$1" >/dev/null 2>&1 || { echo "SKIPPED: $1 is not installed"; exit 77; }; }
the_package() {
  local debs=("$build"/package/printer-settings_"$version"_*.deb)
  [ -f "${debs[0]}" ] || { echo "FAIL: no package in $build/package: run the build step first"; exit 1; }
  echo "${debs[0]}"
}

case $step in
build)
  need dpkg-deb
  need dpkg-shlibdeps
  rm -f "$build"/package/printer-settings_*.deb
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$build/package"
  deb=$(the_package)
  # libcups and libusb are loaded when first used, so the linker does not list them: the
  # package must still depend on them.
  depends=$(dpkg-deb -f "$deb" Depends)
  for library in libcups2 libusb-1.0-0; do
    grep -q "$library" <<<"$depends" || { echo "FAIL: the package does not depend on $library: $depends"; exit 1; }
  done
  echo "$deb"
  ;;

unpacked)
  need dpkg-deb
  deb=$(the_package)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  root=$work/root
  dpkg-deb -x "$deb" "$root"
  mkdir -p "$work/home" "$work/cwd"
  mkdir -m 0700 "$work/runtime"

  # Nothing in the package may name the build or source tree (run paths, data paths). A
  # sanitizer build keeps source paths for its reports, so there the check cannot hold.
  if [ -n "${PS_SANITIZED:-}" ]; then
    echo "sanitizer build: the check for build and source paths is left out"
  elif grep -rlaF -e "$build" -e "$source" "$root"; then
    echo "FAIL: the files above name the build or source tree"; exit 1
  fi

  # Out of reach: a private mount namespace with empty folders over both trees, where we may
  # make one (root, or user namespaces); otherwise the path check above stands alone.
  hide=()
  if unshare --mount --propagation private true 2>/dev/null; then
    hide=(unshare --mount --propagation private sh -c 'for d in "$1" "$2"; do mount -t tmpfs none "$d" || exit 1; done; shift 2; exec "$@"' sh "$build" "$source")
  elif unshare --user --map-root-user --mount true 2>/dev/null; then
    hide=(unshare --user --map-root-user --mount sh -c 'for d in "$1" "$2"; do mount -t tmpfs none "$d" || exit 1; done; shift 2; exec "$@"' sh "$build" "$source")
  else
    echo "note: no mount namespace here; the build tree is kept out by the path check alone"
  fi
  run() {
    (cd "$work/cwd" && "${hide[@]}" env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
       LANG=C.UTF-8 PRINTER_SETTINGS_LANG=EN "$@")
  }
  run test -x "$root/usr/bin/printer-settings" || { echo "FAIL: the unpacked programs cannot be run"; exit 1; }
  if [ ${#hide[@]} -gt 0 ] && run test -e "$build/CMakeCache.txt"; then
    echo "FAIL: the build tree is still visible"; exit 1
  fi

  for program in "${programs[@]}"; do
    out=$(run "$root/usr/bin/$program" --version)
    [ "$out" = "$program $version" ] || { echo "FAIL: $program --version said '$out'"; exit 1; }
  done

  # The checker finds the installed sample menu by its name in the data folders.
  out=$(run "$root/usr/bin/printer-menu-check" Scheme/TX-300_Settings.Dat)
  grep -q . <<<"$out" || { echo "FAIL: the menu checker listed nothing"; exit 1; }

  # Run mode 101 on the emulated printer: its menu and the driver's menu file come from the
  # installed share folder, the export goes to the runtime folder.
  run env PRINTER_SETTINGS_BACKEND=emulator "$root/usr/bin/printer-settings" TX-300 101
  export_file="$work/runtime/Quillory Printer/TX-300"
  [ -s "$export_file" ] || { echo "FAIL: run mode 101 wrote no current values"; exit 1; }
  grep -q '=' "$export_file" || { echo "FAIL: the export holds no values"; cat "$export_file"; exit 1; }
  # The bash completion is where bash-completion looks for it and completes the commands.
  completion=$root/usr/share/bash-completion/completions/printer-settings-cli
  [ -f "$completion" ] || { echo "FAIL: no bash completion in the package"; exit 1; }
  out=$(run bash -c 'source "$1"; COMP_WORDS=("$2" it); COMP_CWORD=1; _printer_settings_cli; echo "${COMPREPLY[*]}"' \
        bash "$completion" "$root/usr/bin/printer-settings-cli")
  [ "$out" = items ] || { echo "FAIL: the installed completion offered '$out' for 'it'"; exit 1; }
  # The CUPS driver program finds the installed menus three folders up and serves their PPDs;
  # the command filter and the (not enabled) systemd units are where cupsd and systemd look.
  out=$(run "$root/usr/lib/cups/driver/printer-settings" list)
  grep -q '"printer-settings:Quillory/TX-300.ppd" en "Quillory" "Quillory TX-300"' <<<"$out" ||
    { echo "FAIL: the driver program listed '$out'"; exit 1; }
  run "$root/usr/lib/cups/driver/printer-settings" cat printer-settings:Quillory/TX-300.ppd |
    grep -q '^\*cupsFilter: "application/vnd.cups-command 0 printer-settings-command"' ||
    { echo "FAIL: the PPD names no command filter"; exit 1; }
  [ -x "$root/usr/lib/cups/filter/printer-settings-command" ] || { echo "FAIL: no command filter"; exit 1; }
  for unit in printer-settings-levels.service printer-settings-levels.timer; do
    [ -f "$root/usr/lib/systemd/system/$unit" ] || { echo "FAIL: no $unit"; exit 1; }
  done
  echo "unpacked package: --version, menu check, run mode 101, the bash completion and the CUPS driver passed"
  ;;

lintian)
  need lintian
  deb=$(the_package)
  # Errors and warnings fail.
  lintian --fail-on error,warning --tag-display-limit 0 "$deb"
  ;;

*)
  echo "unknown step $step"; exit 2
  ;;
esac
