# 32-bit ARM Linux with hardware floating point (Raspberry Pi OS 32-bit,
# Debian armhf), built with Debian's g++-arm-linux-gnueabihf and tested under
# qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(TX_CROSS_TRIPLE arm-linux-gnueabihf)
set(TX_DEB_ARCH armhf)
set(TX_QEMU_CPU arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
