# GoogleTest for the test programs: Debian's installed build, or, for a
# cross build and a build against another C++ library than the one Debian's
# GoogleTest was built with, GoogleTest compiled from the sources Debian
# ships in /usr/src/googletest.
if(NOT TX_GTEST_FROM_SOURCE)
  find_package(GTest)
endif()
if((TX_GTEST_FROM_SOURCE OR (NOT GTest_FOUND AND CMAKE_CROSSCOMPILING))
   AND EXISTS /usr/src/googletest/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  # Built plainly: no link-time optimisation, and quiet about attributes
  # that the Windows target ignores and about GCC 12's false -Wrestrict in
  # its string code.
  set(tx_ipo ${CMAKE_INTERPROCEDURAL_OPTIMIZATION})
  set(CMAKE_INTERPROCEDURAL_OPTIMIZATION OFF)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ${tx_ipo})
  target_compile_options(gtest PRIVATE -Wno-attributes $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
elseif(NOT GTest_FOUND)
  message(FATAL_ERROR "GoogleTest is missing: install libgtest-dev")
endif()
include(GoogleTest)
