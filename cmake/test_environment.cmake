# How every test program runs, the unit tests' and the program tests':
# under Wine with one Wine server for the whole run, or behind a cross
# build's launcher. Sets TX_TEST_PROPERTIES, the test properties that go to
# gtest_discover_tests, and TX_LAUNCHER.

# Under Wine, one Wine server stays up for the whole run, so that each test
# does not wait for a server of its own to start.
set(TX_TEST_PROPERTIES)
if(TX_WINE)
  # A new Wine prefix is made once, here, before the build's test discovery
  # starts Wine from two places at once. A prefix that no longer starts a
  # program (made before Wine was upgraded or got its 32-bit half, and
  # updated by it since) is made afresh.
  if(DEFINED ENV{WINEPREFIX} AND EXISTS "$ENV{WINEPREFIX}/system.reg")
    execute_process(COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/wine-prefix.sh starts ${TX_WINE}
                    RESULT_VARIABLE wine_prefix_status)
    if(NOT wine_prefix_status EQUAL 0)
      message(STATUS "The Wine prefix $ENV{WINEPREFIX} starts no program: making it afresh")
      file(REMOVE_RECURSE "$ENV{WINEPREFIX}")
    endif()
  endif()
  if(DEFINED ENV{WINEPREFIX} AND NOT EXISTS "$ENV{WINEPREFIX}/system.reg")
    message(STATUS "Making the Wine prefix $ENV{WINEPREFIX}")
    execute_process(COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/wine-prefix.sh make ${TX_WINE})
  endif()
  find_program(TX_WINESERVER NAMES wineserver)
  if(TX_WINESERVER)
    # The server, and the services Wine starts with the first program, are
    # started with their output thrown away: they live on, and CTest would
    # otherwise wait for the output streams they hold.
    add_test(NAME wine_server_start
             COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/wine-server.sh start ${TX_WINESERVER} ${TX_WINE})
    add_test(NAME wine_server_stop
             COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/wine-server.sh stop ${TX_WINESERVER})
    set_tests_properties(wine_server_start PROPERTIES FIXTURES_SETUP wine)
    set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine)
    set(TX_TEST_PROPERTIES PROPERTIES FIXTURES_REQUIRED wine)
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
  list(APPEND TX_TEST_PROPERTIES PROPERTIES ENVIRONMENT "TX_TEST_LAUNCHER=${TX_LAUNCHER}")
endif()

