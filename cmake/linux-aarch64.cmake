# 64-bit ARM Linux (Raspberry Pi OS 64-bit, Debian arm64), built with
# Debian's g++-aarch64-linux-gnu and tested under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TX_CROSS_TRIPLE aarch64-linux-gnu)
set(TX_DEB_ARCH arm64)
set(TX_QEMU_CPU aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
