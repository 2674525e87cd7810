# 32-bit PC Linux (Debian i386), built with Debian's g++-i686-linux-gnu. An
# x86-64 machine runs these programs itself (qemu-i386 hangs after fork), so
# the tests start them through the cross libraries' own dynamic loader.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TX_CROSS_TRIPLE i686-linux-gnu)
set(TX_DEB_ARCH i386)
set(TX_CROSS_LOADER ld-linux.so.2)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
