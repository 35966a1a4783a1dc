#!/usr/bin/env bash
# Builds for another Debian architecture into build-ARCH/ (tests included; no benchmarks and no
# fuzz replays), installing what is missing first; with --test it then runs the suite there.
#   scripts/cross.sh arm64 [--test] [CMake options...]
# From another architecture it cross-builds with cmake/aarch64-linux-gnu.cmake and runs the tests
# under qemu-user, which needs the kernel's binfmt_misc entry for arm64 programs (registered here
# as root where the machine allows it). Where arm64 programs cannot be run, --test still builds,
# says that the arm64 tests were not run and why, and exits 0. On an arm64 machine it is an
# ordinary native build into the same folder.
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: scripts/cross.sh arm64 [--test] [CMake options...]"
arch=${1:?$usage}
shift
run_tests=0
if [ "${1:-}" = --test ]; then
  run_tests=1
  shift
fi
case $arch in
  arm64) triplet=aarch64-linux-gnu qemu=qemu-aarch64 ;;
  *) echo "scripts/cross.sh: no build for '$arch' ($usage)" >&2; exit 2 ;;
esac
build=${PS_BUILD_DIR:-build-$arch}
options=(-DPS_BUILD_BENCH=OFF -DPS_BUILD_FUZZ_REPLAY=OFF)
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo

# The build machine's tools, and what the tests start (cupsd, usbip, ansible) as its own programs.
scripts/install-deps.sh

if [ "$(dpkg --print-architecture)" = "$arch" ]; then
  echo "Building natively for $arch into $build/"
else
  # Under the emulator each test program runs as one ctest test (tests/CMakeLists.txt says why).
  # The program's code builds at -O2 as natively, but without debug information (the package
  # strips it anyway): a fifth less build time.
  options+=("-DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/$triplet.cmake" -DPS_TESTS_PER_PROGRAM=ON
            -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG")
  # The cross compilers and the libraries the program and its tests link, for $arch.
  packages=(crossbuild-essential-$arch)
  for p in qt6-base-dev qt6-svg-dev zlib1g-dev libcups2-dev libusb-1.0-0-dev libgtest-dev libgmock-dev pkgconf; do
    packages+=("$p:$arch")
  done
  missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    dpkg --print-foreign-architectures | grep -qx "$arch" || $sudo dpkg --add-architecture "$arch"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  # qemu-user runs the build's generators and the tests. Before 8.0 it
  # refuses clone(CLONE_PIDFD), with which Qt starts every child process (QProcess) on a kernel
  # that has pidfds, so on Debian 12 it comes from Debian's bookworm-backports.
  qemu_major() { "/usr/bin/$qemu-static" --version 2>/dev/null | sed -n 's/.* version \([0-9]*\).*/\1/p' | head -n 1; }
  if [ "$(qemu_major)" -lt 8 ] 2>/dev/null || [ -z "$(qemu_major)" ]; then
    from=()
    if [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" = bookworm ]; then
      list=/etc/apt/sources.list.d/bookworm-backports.sources
      if ! grep -rqs bookworm-backports /etc/apt/sources.list /etc/apt/sources.list.d/; then
        echo "Adding Debian's bookworm-backports to the package sources ($list)"
        printf '%s\n' "Types: deb" "URIs: http://deb.debian.org/debian" "Suites: bookworm-backports" \
          "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" | $sudo tee "$list" >/dev/null
      fi
      from=(-t bookworm-backports)
    fi
    echo "Installing qemu-user-static ${from[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${from[@]}" qemu-user-static
    qemu_installed=1
  fi
fi

PS_BUILD_DIR=$build scripts/build.sh "${options[@]}" "$@"
[ "$run_tests" -eq 1 ] || exit 0

# The tests start our programs as child processes, so the kernel itself must run arm64 programs:
# qemu-user through binfmt_misc, with the entry qemu-user-static ships. Its flag F opens the
# emulator when the entry is registered (so it serves in every mount namespace too), so an entry
# made before qemu-user was upgraded here is made afresh.
why_not=""
if [ "$(dpkg --print-architecture)" != "$arch" ]; then
  binfmt=/proc/sys/fs/binfmt_misc
  entry=/usr/lib/binfmt.d/$qemu.conf
  if [ ! -e "$binfmt/$qemu" ] || [ -n "${qemu_installed:-}" ]; then
    echo "Registering qemu-user for $arch programs with binfmt_misc"
    refused=$($sudo sh -c "{ [ -e '$binfmt/register' ] || mount -t binfmt_misc binfmt_misc '$binfmt'; } &&
                           { [ ! -e '$binfmt/$qemu' ] || echo -1 > '$binfmt/$qemu'; } &&
                           cat '$entry' > '$binfmt/register'" 2>&1) || true
  fi
  if [ ! -e "$binfmt/$qemu" ]; then
    why_not="the binfmt_misc entry for $arch programs could not be registered (it takes root or sudo, and a"
    why_not+=" kernel that lets this machine write $binfmt/register): ${refused:-no entry}"
  elif [ "$(qemu_major)" -lt 8 ]; then
    why_not="qemu-user $(qemu_major) cannot start the child processes of Qt programs (that takes 8.0 or later)"
  elif ! "$build/bin/printer-emulator" --version >/dev/null 2>&1; then
    why_not="$arch programs do not start through binfmt_misc ($(tr '\n' ' ' <"$binfmt/$qemu"))"
  fi
fi
if [ -n "$why_not" ]; then
  echo "NOTE: the $arch build was made, but the $arch tests were NOT run: $why_not."
  exit 0
fi
cd "$build"
ctest --output-on-failure --timeout 300 -j "$(nproc)"
