# Cross-building the Windows programs with Debian's mingw-w64 compiler, for
# the processor the including toolchain file names in
# CMAKE_SYSTEM_PROCESSOR. The tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(TX_MINGW_PREFIX ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
# The POSIX thread model, which std::thread in the tests needs. GoogleTest
# brings C into the build.
find_program(CMAKE_C_COMPILER NAMES ${TX_MINGW_PREFIX}-gcc-posix ${TX_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${TX_MINGW_PREFIX}-g++-posix ${TX_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TX_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One executable that needs no DLL beyond the system's own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(TX_WINE NAMES wine wine64)
if(TX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TX_WINE})
endif()
