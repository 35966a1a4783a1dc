# Read by cpack before it packages. In a cross build dpkg-shlibdeps must compute the
# dependencies for the package's architecture: it reads the target's libraries from their
# multiarch folder with the target's objdump when DEB_HOST_ARCH names that architecture.
if(CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  set(ENV{DEB_HOST_ARCH} ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
endif()
