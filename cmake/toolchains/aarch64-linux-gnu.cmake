# Cross build for 64-bit ARM (Debian arm64) with Debian's g++-aarch64-linux-gnu;
# ctest runs the suite under qemu-aarch64 (Debian: qemu-user):
#   cmake -S . -B build-arm64 --toolchain cmake/toolchains/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The target's loader and libraries are the multiarch ones of Debian's
# arm64 packages (libc6:arm64, libstdc++6:arm64; scripts/install-deps --cross).
# Not the cross compiler's copies in /usr/aarch64-linux-gnu: with those
# installed too, that loader would take the multiarch libc from the shared
# ld.so.cache, a build of its own, and crash.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
