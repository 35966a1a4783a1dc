#!/usr/bin/env bash
# The USB route on the real Linux USB stack. A QEMU guest boots Debian 12's own kernel with a
# root made by debootstrap (packed as an initramfs, our programs in a second archive appended to
# it); inside, vhci-hcd imports the printers that printer-emulator exports over USB/IP, so that
# the kernel enumerates them, usblp binds, and libusb, usbfs and CUPS's usb backend see real
# devices. guest_cases.sh runs the cases there and writes one line per case to the guest's second
# serial port: "CASE name PASS|FAIL: detail". The test fails when a case fails or is missing.
#
# The guest reaches nothing but the emulators (user networking with restrict=on; guestfwd sends
# 10.0.2.100:3240 and 10.0.2.101:3240 to them). The root is kept between runs under
# ${XDG_CACHE_HOME:-~/.cache}/printer-settings/usbguest-KEY, KEY a hash of the package list, the
# kernel and the recipe below, and made afresh when that changes. Exit 77 (skipped) with the
# reason where qemu, debootstrap or root are missing. Every process started here is stopped by
# its pid; the guest has a time limit (PS_USBGUEST_TIMEOUT seconds, default 300).
set -euo pipefail

programs="" probe="" emulator="" menu="" guest_script="" work=""
while [ $# -gt 0 ]; do
  case "$1" in
    --programs) programs=$2 ;;
    --probe) probe=$2 ;;
    --emulator) emulator=$2 ;;
    --menu) menu=$2 ;;
    --guest-script) guest_script=$2 ;;
    --work) work=$2 ;;
    *) echo "usbguest_test.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift 2
done

skip() { echo "SKIPPED: $*"; exit 77; }

# --- What the guest needs from this machine ------------------------------------------------
# The guest is Debian's x86-64 kernel running this build's programs.
[ "$(uname -m)" = x86_64 ] || skip "the guest runs x86-64 programs and this machine is $(uname -m)"
for tool in qemu-system-x86_64 debootstrap cpio socat dpkg-deb depmod modprobe apt-get apt-cache; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/install-deps.sh installs it)"
done
# The mirror of this machine's bookworm sources (one-line or deb822 form), security updates aside.
mirror=$( (sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\) bookworm .*/\2/p' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null
           awk 'BEGIN { RS = "" } /(^|\n)Suites:[^\n]*[ \t]bookworm([ \t\n]|$)/ && /(^|\n)Types:[^\n]*deb([ \t\n]|$)/ {
                  if (match($0, /(^|\n)URIs:[ \t]*[^ \t\n]+/)) { u = substr($0, RSTART, RLENGTH); sub(/.*URIs:[ \t]*/, "", u); print u } }' \
               /etc/apt/sources.list.d/*.sources 2>/dev/null) | grep -v security | head -n 1 || true)
[ -n "$mirror" ] || skip "no Debian bookworm mirror in /etc/apt/sources.list*"
kernel_package=$(apt-cache depends linux-image-amd64 2>/dev/null | sed -n 's/^ *Depends: \(linux-image-[0-9].*-amd64\)$/\1/p' | head -n 1)
[ -n "$kernel_package" ] || skip "the apt lists hold no linux-image-amd64 (apt-get update first)"
kernel_version=${kernel_package#linux-image-}

# --- The guest's root, kept between runs ---------------------------------------------------
# What the guest runs: CUPS (its usb backend comes from the cups package, taken alone below), the
# USB/IP tools, lsusb, libusb and Qt Core for our programs, modprobe, ip, ps.
packages=(cups-daemon cups-client cups-server-common usbip usbutils libusb-1.0-0 libqt6core6 kmod iproute2 procps)
# The kernel modules the cases need (their dependencies come along).
modules=(virtio_pci virtio_net vhci-hcd usblp)
recipe=2  # raise when make_root changes what it makes
key=$(printf '%s\n' "recipe $recipe" "${packages[@]}" "${modules[@]}" "$kernel_package" | sha256sum | cut -c1-16)
cache_base=${XDG_CACHE_HOME:-$HOME/.cache}/printer-settings
cache=$cache_base/usbguest-$key
mkdir -p "$cache_base"

make_root() {
  local tmp=$1 root=$1/root
  echo "making the guest root in $cache (debootstrap from $mirror, kernel $kernel_version)"
  local include
  include=$(IFS=,; echo "${packages[*]}")
  if ! debootstrap --variant=minbase --include="$include" bookworm "$root" "$mirror" >"$tmp/debootstrap.log" 2>&1; then
    tail -n 20 "$tmp/debootstrap.log"
    return 1
  fi
  # debootstrap leaves nothing mounted when it succeeds; make sure before anything is removed.
  for m in proc sys dev/pts dev; do mountpoint -q "$root/$m" && umount "$root/$m"; done

  # The kernel and CUPS's usb backend, from this machine's apt mirror.
  local cups_version
  cups_version=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Version}' cups-daemon)
  (cd "$tmp" && apt-get -o APT::Sandbox::User=root download -q "$kernel_package" "cups=$cups_version" >/dev/null)
  dpkg-deb -x "$tmp"/linux-image-*.deb "$tmp/kernel"
  dpkg-deb -x "$tmp"/cups_*.deb "$tmp/cups"
  cp "$tmp/kernel/boot/vmlinuz-$kernel_version" "$tmp/vmlinuz"
  # The cups package links it from backend-available/ into backend/ when it is installed.
  install -m 0744 "$tmp/cups/usr/lib/cups/backend-available/usb" "$root/usr/lib/cups/backend/usb"

  depmod -b "$tmp/kernel" "$kernel_version"
  local name module
  for module in $(for name in "${modules[@]}"; do modprobe -d "$tmp/kernel" -S "$kernel_version" --show-depends "$name"; done |
                  awk '$1 == "insmod" {print $2}' | sort -u); do
    local relative=${module#"$tmp/kernel"/}
    mkdir -p "$root/$(dirname "$relative")"
    cp "$module" "$root/$relative"
  done
  cp "$tmp/kernel/lib/modules/$kernel_version"/modules.{order,builtin,builtin.modinfo} "$root/lib/modules/$kernel_version/"
  depmod -b "$root" "$kernel_version"

  # A user without access to the USB devices, for the permission case.
  chroot "$root" useradd --create-home --uid 1000 guest
  # What the guest never reads: documentation, translations, apt's caches.
  rm -rf "$root"/usr/share/{doc,man,info,locale} "$root"/var/cache/apt/* "$root"/var/lib/apt/lists/*
  (cd "$root" && find . -xdev | LC_ALL=C sort | cpio -o -H newc --quiet) >"$tmp/root.cpio"
  rm -rf "$root" "$tmp/kernel" "$tmp/cups" "$tmp"/*.deb
}

# One run makes the root at a time; a root half made is never used.
exec 9>"$cache_base/usbguest.lock"
flock 9
if [ ! -f "$cache/root.cpio" ]; then
  [ "$(id -u)" -eq 0 ] || skip "making the guest's root (debootstrap, chroot) needs root"
  tmp=$(mktemp -d "$cache_base/usbguest-new.XXXXXX")
  started=$(date +%s)
  # In a subshell of its own so that every failing step ends it (errexit is off in conditions).
  set +e
  (set -e; make_root "$tmp")
  made=$?
  set -e
  if [ "$made" -ne 0 ]; then
    for m in proc sys dev/pts dev; do mountpoint -q "$tmp/root/$m" && umount "$tmp/root/$m"; done
    rm -rf --one-file-system "$tmp"
    echo "FAILED: the guest root could not be made"
    exit 1
  fi
  # Roots of older package lists go.
  for old in "$cache_base"/usbguest-*; do
    [ -d "$old" ] && [ "$old" != "$tmp" ] && rm -rf --one-file-system "$old"
  done
  mv "$tmp" "$cache"
  echo "guest root made in $(( $(date +%s) - started )) s"
fi
flock -u 9

# --- This run: our programs, the emulators, the guest --------------------------------------
rm -rf "$work"
mkdir -p "$work/programs/opt/ps/bin"
qemu_pid="" emulator_pids=()
cleanup() {
  [ -n "$qemu_pid" ] && kill "$qemu_pid" 2>/dev/null || true
  for pid in "${emulator_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "$qemu_pid" ] && wait "$qemu_pid" 2>/dev/null || true
  for pid in "${emulator_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
trap 'exit 143' TERM INT  # so that cleanup runs when ctest gives up on the test

# The programs without their data folders: the printer's menu then comes from the printer.
cp "$programs/printer-settings-cli" "$programs/printer-settings" "$probe" "$work/programs/opt/ps/bin/"
# Without their debug information they load several times faster in the emulated machine.
if command -v strip >/dev/null; then strip --strip-debug "$work"/programs/opt/ps/bin/*; fi
cp "$menu" "$work/programs/opt/ps/menu.Dat"
install -m 0755 "$guest_script" "$work/programs/init"
(cd "$work/programs" && find . | cpio -o -H newc --quiet) >"$work/programs.cpio"
cat "$cache/root.cpio" "$work/programs.cpio" >"$work/initrd"

limit=${PS_USBGUEST_TIMEOUT:-300}
# start_emulator NAME OPTIONS...: sets port to its USB/IP port (empty when it did not start).
# Not in a subshell: its pid must reach cleanup.
start_emulator() {
  local name=$1 i
  shift
  # timeout: should this script be killed outright, the emulator still ends.
  timeout $(( limit + 60 )) "$emulator" --usbip 127.0.0.1:0 --menu "$menu" --log "$work/$name.log" "$@" \
    >"$work/$name.out" 2>"$work/$name.err" &
  emulator_pids+=($!)
  for i in $(seq 1 100); do
    grep -q '^usbip listening' "$work/$name.out" 2>/dev/null && break
    sleep 0.1
  done
  port=$(sed -n 's/^usbip listening 127.0.0.1:\([0-9]*\)$/\1/p' "$work/$name.out")
}
# Emulator A: two printers of one model (serial numbers GUEST0001 and GUEST0002), cleanings of
# 6 s. Emulator B: one printer whose value reads are answered 2 s late, to be unplugged in the
# middle of an exchange.
start_emulator a --usbip-count 2 --serial GUEST0001 --clean-ms 6000
port_a=$port
start_emulator b --serial UNPLUG0001 --fault-delay 2000 --fault-only-for "05 03"
port_b=$port
[ -n "$port_a" ] && [ -n "$port_b" ] || { echo "FAILED: the emulators did not start"; cat "$work"/*.err; exit 1; }

started=$(date +%s)
timeout --kill-after=10 "$limit" qemu-system-x86_64 -accel tcg -machine q35 -cpu max -smp 1 -m 1536 -nodefaults -display none -no-reboot \
  -kernel "$cache/vmlinuz" -initrd "$work/initrd" \
  -append "console=ttyS0 panic=-1 quiet loglevel=4" \
  -netdev "user,id=net0,restrict=on,guestfwd=tcp:10.0.2.100:3240-cmd:socat - TCP:127.0.0.1:$port_a,guestfwd=tcp:10.0.2.101:3240-cmd:socat - TCP:127.0.0.1:$port_b" \
  -device virtio-net-pci,netdev=net0,romfile= \
  -serial "file:$work/console.log" -serial "file:$work/report.log" &
qemu_pid=$!
timed_out=0
while kill -0 "$qemu_pid" 2>/dev/null; do
  if [ $(( $(date +%s) - started )) -ge "$limit" ]; then
    timed_out=1
    kill "$qemu_pid"
    break
  fi
  sleep 0.5
done
wait "$qemu_pid" 2>/dev/null || true
qemu_pid=""
rm -rf "$work/initrd" "$work/programs" "$work/programs.cpio"
echo "guest ran $(( $(date +%s) - started )) s"

# --- The report ----------------------------------------------------------------------------
cases=(enumeration.descriptors enumeration.usblp-bound enumeration.ieee1284-id
       cups.backend-lists-uri cups.port-name-matches-queue
       libusb.list libusb.item-read libusb.set-read-back libusb.page-read libusb.menu-download-v1
       libusb.run-mode-101 libusb.cleaning-wait-status libusb.device-id
       usblp.detached-while-talking usblp.interface-claimed usblp.bound-again
       two-printers.told-apart
       unplug.clear-message unplug.no-hang unplug.nothing-to-wrong-device
       no-access.own-message)
tr -d '\r' <"$work/report.log" >"$work/report.txt" || true
cat "$work/report.txt"
failed=0
for name in "${cases[@]}"; do
  if ! grep -q "^CASE $name PASS" "$work/report.txt"; then
    grep -q "^CASE $name " "$work/report.txt" || echo "CASE $name MISSING"
    failed=1
  fi
done
if grep -q "^CASE [^ ]* FAIL" "$work/report.txt"; then failed=1; fi
# The value meant for the unplugged printer reached neither printer of the other emulator.
if grep -q 'set HeadGap = 3"' "$work"/a.log*; then
  echo "FAILED: emulator A got the value meant for the unplugged printer"
  failed=1
fi
[ "$timed_out" -eq 1 ] && { echo "FAILED: the guest did not end within $limit s"; failed=1; }
if [ "$failed" -ne 0 ]; then
  echo "--- guest console (last 60 lines)"
  tail -n 60 "$work/console.log" | tr -d '\r'
  exit 1
fi
echo "all ${#cases[@]} cases passed"
