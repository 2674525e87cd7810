# How every test program runs, the unit tests' and the program tests':
# under Wine with one Wine server for the whole run, or behind a cross
# build's launcher. Every test's name starts with its build's ("release/",
# "windows/"), so that one CTest run can hold the suites of several builds
# (scripts/test-builds.sh). Defines TX_LAUNCHER, TX_TEST_PREFIX and
#
#   tx_discover_tests(TARGET [TEST_PREFIX P] [DISCOVERY_TIMEOUT S])
#       the tests of a GoogleTest program
#   tx_set_test_properties(NAME...)
#       for a test added with add_test(NAME ${TX_TEST_PREFIX}...)
#
# Both give a test the build's environment, the Wine server it needs, and
# what cmake/test_schedule.cmake says of how it shares the machine. (A
# function of ours around add_test would lose the empty arguments some
# tests are given.)

get_filename_component(tx_build_name ${CMAKE_BINARY_DIR} NAME)
set(TX_TEST_PREFIX "${tx_build_name}/")

# The environment of every test: what a toolchain says of its emulator
# (TX_TEST_ENVIRONMENT, set by linux-armhf.cmake), the build's Wine prefix
# and settings, and the launcher.
set(tx_test_environment ${TX_TEST_ENVIRONMENT})
set(tx_test_fixture "")
if(TX_WINE)
  # The build's own Wine prefix and settings, whatever the shell that
  # configures, builds or tests it has set: a sysop's own prefix (a door's)
  # is never used or made afresh, and a WINEARCH of the user's cannot make
  # the prefix of the 64-bit programs a 32-bit one. Every Windows test
  # program runs under Wine through this.
  set(TX_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine)
  set(tx_wine_environment WINEPREFIX=${TX_WINE_PREFIX} WINEDEBUG=-all
                          "WINEDLLOVERRIDES=mscoree,mshtml=")
  find_program(TX_ENV env REQUIRED)
  set(tx_wine ${TX_ENV} -u WINEARCH ${tx_wine_environment})
  set(CMAKE_CROSSCOMPILING_EMULATOR ${tx_wine} ${TX_WINE})
  list(APPEND tx_test_environment ${tx_wine_environment})
  # A new Wine prefix is made once, here, before the build's test discovery
  # starts Wine from two places at once. A prefix that no longer starts a
  # program (made before Wine was upgraded or got its 32-bit half, and
  # updated by it since) is made afresh.
  if(EXISTS "${TX_WINE_PREFIX}/system.reg")
    execute_process(COMMAND ${tx_wine} sh ${PROJECT_SOURCE_DIR}/scripts/wine-prefix.sh starts
                            ${TX_WINE}
                    RESULT_VARIABLE wine_prefix_status)
    if(NOT wine_prefix_status EQUAL 0)
      message(STATUS "The Wine prefix ${TX_WINE_PREFIX} starts no program: making it afresh")
      file(REMOVE_RECURSE "${TX_WINE_PREFIX}")
    endif()
  endif()
  if(NOT EXISTS "${TX_WINE_PREFIX}/system.reg")
    message(STATUS "Making the Wine prefix ${TX_WINE_PREFIX}")
    execute_process(COMMAND ${tx_wine} sh ${PROJECT_SOURCE_DIR}/scripts/wine-prefix.sh make
                            ${TX_WINE})
  endif()
  find_program(TX_WINESERVER NAMES wineserver)
  if(TX_WINESERVER)
    # Under Wine, one Wine server stays up for the whole run, so that each
    # test does not wait for a server of its own to start. The server, and
    # the services Wine starts with the first program, are started with
    # their output thrown away: they live on, and CTest would otherwise wait
    # for the output streams they hold.
    set(tx_test_fixture ${TX_TEST_PREFIX}wine)
    add_test(NAME ${TX_TEST_PREFIX}wine_server_start
             COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/wine-server.sh start ${TX_WINESERVER} ${TX_WINE})
    add_test(NAME ${TX_TEST_PREFIX}wine_server_stop
             COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/wine-server.sh stop ${TX_WINESERVER})
    set_tests_properties(${TX_TEST_PREFIX}wine_server_start PROPERTIES
                         FIXTURES_SETUP ${tx_test_fixture} ENVIRONMENT "${tx_test_environment}"
                         ENVIRONMENT_MODIFICATION WINEARCH=unset:)
    set_tests_properties(${TX_TEST_PREFIX}wine_server_stop PROPERTIES
                         FIXTURES_CLEANUP ${tx_test_fixture} ENVIRONMENT "${tx_test_environment}"
                         ENVIRONMENT_MODIFICATION WINEARCH=unset:)
  endif()
endif()

# A build for another processor: the tests start the programs through the
# same launcher (qemu-user, or the target's dynamic loader) that CTest puts in
# front of the test programs, and the scripts of tests/ run them through it too.
string(JOIN " " TX_LAUNCHER ${CMAKE_CROSSCOMPILING_EMULATOR})
# For scripts that run the programs of several builds (Wine's, too).
file(WRITE ${CMAKE_BINARY_DIR}/tx-launcher.txt "${TX_LAUNCHER}\n")
if(WIN32)
  set(TX_LAUNCHER "")  # the tests themselves run under Wine and start Windows programs
elseif(TX_LAUNCHER)
  list(APPEND tx_test_environment "TX_TEST_LAUNCHER=${TX_LAUNCHER}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/test_schedule.cmake)

# Every name the schedule lists must be a test of tests/ (a TEST or TEST_F
# of its programs, or a test its CMakeLists.txt adds): a test renamed would
# otherwise lose its place in the schedule without a word.
set(tx_named_tests "")
file(GLOB tx_test_sources ${PROJECT_SOURCE_DIR}/tests/*.cpp)
foreach(source IN LISTS tx_test_sources ITEMS ${PROJECT_SOURCE_DIR}/tests/CMakeLists.txt)
  file(STRINGS ${source} lines REGEX "(TEST(_F)?\\(|NAME \\$\\{TX_TEST_PREFIX\\})")
  foreach(line IN LISTS lines)
    if(line MATCHES "TEST(_F)?\\( *([A-Za-z0-9_]+), *([A-Za-z0-9_]+)")
      list(APPEND tx_named_tests "${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
    elseif(line MATCHES "NAME \\$\\{TX_TEST_PREFIX\\}([A-Za-z0-9_.]+)")
      list(APPEND tx_named_tests "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endforeach()
set(tx_scheduled ${tx_alone_tests} ${tx_disk_tests} ${tx_long_tests})
foreach(kind IN LISTS tx_kinds)
  list(APPEND tx_scheduled ${tx_kind_${kind}})
endforeach()
foreach(test IN LISTS tx_scheduled)
  if(NOT test IN_LIST tx_named_tests)
    message(FATAL_ERROR "cmake/test_schedule.cmake lists ${test}, but no test of tests/ has that name")
  endif()
endforeach()

# What CTest reads, once the discovered tests of a directory are in, to give
# them their properties: the same that tx_set_test_properties gives a test
# of add_test when the build is configured.
set(tx_test_settings "")
foreach(setting TX_TEST_PREFIX tx_test_environment tx_test_fixture)
  string(APPEND tx_test_settings "set(${setting} [==[${${setting}}]==])\n")
endforeach()
string(APPEND tx_test_settings "include([==[${CMAKE_CURRENT_LIST_DIR}/test_schedule.cmake]==])\n")

# The tests of a GoogleTest program, found when it is built.
function(tx_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST_PREFIX;DISCOVERY_TIMEOUT" "")
  gtest_discover_tests(${target} TEST_PREFIX ${TX_TEST_PREFIX}${arg_TEST_PREFIX}
                       DISCOVERY_TIMEOUT ${arg_DISCOVERY_TIMEOUT} TEST_LIST ${target}_TESTS)
  # Read after the list of the discovered tests, which gtest_discover_tests
  # has put first.
  set(settings ${CMAKE_CURRENT_BINARY_DIR}/${target}_settings.cmake)
  file(WRITE ${settings}
       "${tx_test_settings}tx_set_test_properties(\${${target}_TESTS})\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${settings})
endfunction()

# The unit tests that stand beside a part's code (its *_test.cpp files), as
# one program linked with the part's library.
function(tx_unit_tests target library)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${library} txtest_support GTest::gtest_main)
  tx_warnings(${target} TEST)
  tx_discover_tests(${target} DISCOVERY_TIMEOUT 60)
endfunction()
