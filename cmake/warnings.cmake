# The warnings every target of ours is built with, as errors with TX_WERROR:
#
#   tx_warnings(target)        the programs, their libraries, the harnesses
#   tx_warnings(target TEST)   test programs, which are also quiet about
#                              fields their tables of cases leave out, and
#                              about GCC 12's false -Wrestrict on
#                              std::string concatenation
function(tx_warnings target)
  cmake_parse_arguments(PARSE_ARGV 1 tx "TEST" "" "")
  set(warnings -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow)
  if(TX_WERROR)
    list(APPEND warnings -Werror)
  endif()
  if(tx_TEST)
    list(APPEND warnings -Wno-missing-field-initializers $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
  endif()
  target_compile_options(${target} PRIVATE ${warnings})
endfunction()
