# Cross build for 64-bit ARM Linux (Debian's arm64) on a Debian machine of another architecture:
# Debian's aarch64-linux-gnu compilers (crossbuild-essential-arm64), the :arm64 libraries in
# their multiarch folders, Qt's build tools (moc, rcc) from the build machine, and every program
# the build or the tests run (generators, test discovery, ctest) through qemu-user.
# scripts/cross.sh arm64 installs all of it and configures with this file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-aarch64-static)

# GNU ld, named so that the top CMakeLists.txt does not choose lld: unlike lld it takes a static
# library's symbols only for what the libraries before it left undefined, so this build also
# checks that every library declares the libraries it uses.
set(CMAKE_EXE_LINKER_FLAGS_INIT -fuse-ld=bfd)

# pkg-config (libusb) reads the :arm64 .pc files through the wrapper of pkgconf:arm64.
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for the target")

# Qt's build tools are the build machine's own (qt6-base-dev-tools).
set(QT_HOST_PATH /usr CACHE PATH "Where Qt's build tools for the build machine are")

# Libraries, headers and CMake packages come from the target's folders; programs from the build
# machine's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
