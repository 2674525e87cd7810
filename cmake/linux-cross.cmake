# Shared part of the Linux cross toolchains (linux-aarch64.cmake,
# linux-armhf.cmake, linux-i386.cmake): Debian's cross compiler for
# TX_CROSS_TRIPLE, its libraries under /usr/TX_CROSS_TRIPLE, and a launcher
# that runs the target's programs on this machine, for the tests.
set(CMAKE_SYSTEM_NAME Linux)

find_program(CMAKE_C_COMPILER NAMES ${TX_CROSS_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${TX_CROSS_TRIPLE}-g++ REQUIRED)
set(TX_CROSS_ROOT /usr/${TX_CROSS_TRIPLE})
# Libraries of the target that Debian installs beside this machine's own
# (multiarch: /usr/lib/TRIPLE, headers in /usr/include), such as libacl and
# libattr, are found under / as well.
set(CMAKE_FIND_ROOT_PATH ${TX_CROSS_ROOT} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The launcher: qemu-user with the cross libraries as its root, or for a
# target this processor runs itself, the target's own dynamic loader. CTest
# puts it in front of the test programs, and the tests in front of the
# programs they start (TX_TEST_LAUNCHER).
if(TX_CROSS_LOADER)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TX_CROSS_ROOT}/lib/${TX_CROSS_LOADER} --library-path
                                    ${TX_CROSS_ROOT}/lib)
else()
  find_program(TX_QEMU NAMES qemu-${TX_QEMU_CPU} REQUIRED)
  # The cross C library comes first: the target's own, when Debian has it
  # installed beside this machine's (for libacl and libattr), is of another
  # build than the cross dynamic loader and must not be mixed with it.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TX_QEMU} -L ${TX_CROSS_ROOT} -E
                                    LD_LIBRARY_PATH=${TX_CROSS_ROOT}/lib)
endif()
