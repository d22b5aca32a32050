# Cross build for 32-bit ARM, hard float (Debian armhf) with Debian's g++-arm-linux-gnueabihf;
# ctest runs the suite under qemu-arm (Debian: qemu-user):
#   cmake -S . -B build-armhf --toolchain cmake/toolchains/arm-linux-gnueabihf.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The target's loader and libraries are the multiarch ones of Debian's
# armhf packages (libc6:armhf, libstdc++6:armhf; scripts/install-deps --cross).
# Not the cross compiler's copies in /usr/arm-linux-gnueabihf: with those
# installed too, that loader would take the multiarch libc from the shared
# ld.so.cache, a build of its own, and crash.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)
