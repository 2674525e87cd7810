# Debian's usual hardening for the programs of a release build: checked
# buffer sizes in the C library's calls, stack protection, and relocations
# made read-only once the program is loaded. The programs and the libraries
# they are made of get it; the test programs do not need it. bench/run.sh
# measures what it costs.
if(TX_HARDEN AND NOT WIN32 AND CMAKE_BUILD_TYPE STREQUAL "Release")
  foreach(target txlib txview txclean TX_VIEW TX_CLEAN)
    target_compile_options(${target} PRIVATE -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2
                                             -fstack-protector-strong)
  endforeach()
  foreach(program TX_VIEW TX_CLEAN)
    target_link_options(${program} PRIVATE -Wl,-z,relro,-z,now)
  endforeach()
endif()
