# Cross build for 32-bit ARM with hardware floating point (Debian armhf: ARMv7-A, VFPv3-D16,
# Thumb-2), with Debian's cross compiler (crossbuild-essential-armhf).
#
# Target libraries come from two places: the multiarch armhf packages installed beside the native
# ones (libc, libstdc++, zlib, bzip2, GoogleTest under /usr/lib/arm-linux-gnueabihf), and the
# armhf Botan unpacked into PGP_ARMHF_DEPS (default: build-armhf-deps/ at the top of the
# source tree), since its package cannot be installed beside the native one.
# scripts/cross-test-armhf prepares both.
#
# Tests and gtest discovery run through qemu-arm (Debian's qemu-user) without -L: the armhf
# dynamic loader and libraries are where the binaries look for them.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
# GCC notes on every std::vector insert that the argument passing changed in GCC 7.1: of no
# concern when everything is built with one compiler.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")

# The toolchain file is read again for every try_compile; pass these on to those projects.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PGP_ARMHF_DEPS PGP_QEMU_CPU)

if(NOT PGP_ARMHF_DEPS)
  if(DEFINED ENV{PGP_ARMHF_DEPS})
    set(PGP_ARMHF_DEPS "$ENV{PGP_ARMHF_DEPS}")
  else()
    get_filename_component(PGP_ARMHF_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build-armhf-deps" ABSOLUTE)
  endif()
endif()
set(PGP_ARMHF_DEPS "${PGP_ARMHF_DEPS}" CACHE PATH "Unpacked armhf packages (Botan and its libraries)")

set(CMAKE_FIND_ROOT_PATH "${PGP_ARMHF_DEPS}" "/")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the unpacked armhf .pc files, and prefixes their paths with the folder
# they were unpacked into. Set here, not by the caller, so that every re-run of cmake (also the
# one the build starts by itself) sees the same.
set(ENV{PKG_CONFIG_LIBDIR} "${PGP_ARMHF_DEPS}/usr/lib/arm-linux-gnueabihf/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${PGP_ARMHF_DEPS}")
unset(ENV{PKG_CONFIG_PATH})

# Only Botan's archive is unpacked, so the target binaries need nothing at run time that is not
# installed; link Botan statically.
set(PGP_STATIC_BOTAN ON CACHE BOOL "Link Botan statically")

# Cortex-A8 is the plainest ARMv7-A with VFPv3 that qemu models: code that needs more than the
# armhf baseline fails the tests instead of passing on qemu's default "max" processor.
set(PGP_QEMU_CPU cortex-a8 CACHE STRING "Processor qemu-arm models for the tests")
find_program(PGP_QEMU_ARM qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${PGP_QEMU_ARM};-cpu;${PGP_QEMU_CPU}")
