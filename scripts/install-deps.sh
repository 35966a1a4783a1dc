#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any is missing.
set -euo pipefail
packages=(cmake ninja-build g++ lld pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev zlib1g-dev libcups2-dev
          libusb-1.0-0-dev libgtest-dev libgmock-dev libbenchmark-dev cups cups-client cups-bsd
          xvfb xauth fonts-wqy-microhei
          dpkg-dev file lintian desktop-file-utils appstream qt6-translations-l10n)
# The Linux USB/IP tools (user space only, no kernel module): the interoperability test.
packages+=(usbip)
# The USB guest test (tests/usbguest): QEMU and debootstrap; kmod and cpio for its kernel modules
# and initramfs; socat, its one way out to the emulators; zstd.
packages+=(qemu-system-x86 debootstrap kmod cpio zstd socat)
# clang-format checks that the sources follow .clang-format (scripts/check-format.sh).
packages+=(clang-format)
# Ansible (Debian's ansible-core): the collection in contrib/ansible and its playbook test.
packages+=(ansible-core)
# ipptool reads the queues' IPP attributes in the CUPS filter tests.
packages+=(cups-ipp-utils)
# scripts/desktop-screenshot.sh only (not CI): the desktop's printer settings under Xvfb.
if [ -n "${PS_DESKTOP_SCREENSHOT:-}" ]; then
  packages+=(system-config-printer python3-gi-cairo dbus-x11 xdotool imagemagick)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
