# 32-bit Windows (i686). Wine runs these programs when its 32-bit half
# (Debian's wine32, of the i386 architecture) is installed.
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
