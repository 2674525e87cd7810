# 32-bit ARM Linux with hardware floating point (Raspberry Pi OS 32-bit,
# Debian armhf), built with Debian's g++-arm-linux-gnueabihf and tested under
# qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(TX_CROSS_TRIPLE arm-linux-gnueabihf)
set(TX_DEB_ARCH armhf)
set(TX_QEMU_CPU arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

# What qemu-arm does not do as a real 32-bit ARM kernel does; the tests that
# need it skip with these words (no semicolons: each is one item of a list).
set(TX_TEST_ENVIRONMENT
    "TX_TEST_NO_MAPPED_SHRINK=qemu-arm loops on the bus error of a mapping whose file has shrunk instead of running the handler's fix (the shrink is tested on the other builds)"
    "TX_TEST_NO_MAPPING_PAST_4GIB=qemu-arm keeps the file offset of a mapping in 32 bits, so a window past 4 GiB shows other bytes (a real 32-bit ARM kernel takes the full offset, and the i386 build runs this test)")
