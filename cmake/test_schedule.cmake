# How the tests share the machine when CTest runs many at once. Read when a
# build is configured (for tests of add_test) and by CTest itself, once the
# tests that a test program was found to hold are in (tx_discover_tests).
# Names are given without the build's prefix.

# Tests that time something, or need the machine quiet: nothing else runs
# beside them. Each was seen, beside other tests, to fail or skip where
# alone it does not:
# - a door stand-in that writes a line in two pieces, with a pause of 1.5 ms
#   between them; TX_CLEAN takes a last line without its line end as whole
#   once the log has been still for 0.2 s, and a loaded machine stretched
#   the door's pause past that, so the line was split as documented;
# - appending a line in the moment between the copy's last write and its
#   rename, found by looking at the copy every 200 us;
# - Ctrl-C on Wine's console: TX_CLEAN.EXE showed ^C and was then killed
#   (SIGKILL, exit code 137) instead of ending with 255. The program asks
#   Windows to end it from its console-event thread; Wine ended it so once
#   beside other tests and, more rarely, once alone, where a test under Wine
#   that fails is run once more.
# - a door that writes a line in pieces 150 ms apart beside a disk whose
#   every sync takes 400 ms, against TX_CLEAN's 0.2 s of quiet without a
#   lease: a loaded machine stretches the door's pauses the same way.
# - the real boards: on a machine busy with other suites, WWIV asked a
#   second caller "Care to join in?" after it had read the byte telnet sends
#   behind a Return, which answered it no, and then took no more keys from
#   that caller.
set(tx_alone_tests
    RealBoard.Wwiv
    RealBoard.Synchronet
    RealBoard.Enigma
    TxCleanBeside.ADoorAppendingWhileItRuns
    TxCleanBeside.ADoorWritingInPiecesBesideASlowDiskWithoutALease
    TxCleanFaults.LinesAppendedDuringTheRewriteAreKept
    WindowsConsole.CountsAndCtrlC)

# Tests that act at chosen moments of another process's run but hold
# beside other tests: a door that holds the log open, a signal or Ctrl-C
# while the copy is made, a kill, a rotation under a rewrite. One test of a
# kind runs at a time in a build's suite. They are started early, so that
# their kind does not make the end of the run wait.
set(tx_kinds door signals kills rotation)
set(tx_kind_door
    TxCleanBeside.ALogHeldOpenForWritingIsLeftAsItIs
    TxCleanBeside.ALogHeldOpenWithoutALease
    TxCleanBeside.ADoorThatOpensTheLogJustAfterALookWithoutALease
    TxCleanBeside.DoorsHiddenFromAPlainLookWithoutALease
    TxCleanBeside.ADoorWritingDuringEverySlowLookWithoutALease
    TxCleanBeside.ADoorOfAnotherUserThatOpensTheLogDuringTheRun
    TxCleanBeside.ADoorWritingEveryFewMillisecondsWithoutALease
    TxCleanBeside.ADoorAppendingToALargeLogIsFollowed
    TxCleanBeside.ADoorIsNeverHeldUpByTheDisk
    TxClean.ALogHeldOpenByAnotherProgram)
set(tx_kind_signals
    TxCleanBeside.ASignalRemovesTheCopy
    KeyboardBreak.CtrlCEndsTheRunWith255
    KeyboardBreak.ATerminalThatEchoesCtrlCGetsOnlyTheLineEnd)
set(tx_kind_kills TxCleanFaults.KilledPartWayThrough)
set(tx_kind_rotation TxCleanBeside.ALogRotatedUnderIt)

# Tests that write gigabytes: each takes a slot of "disk", of which a run of
# several builds' suites has one for every 8 GiB free, at most 4
# (scripts/test-builds.sh), so that their copies do not fill the disk
# together.
set(tx_disk_tests LargeLog.TxCleanRewritesALogPast4GiB)

# Tests that take long, started early for the same reason.
set(tx_long_tests
    Packages.TheInstallBuildNeedsNoTestTools
    LargeLog.TxViewReadsALogPast4GiB
    TxCleanBeside.TwoRunsAtOnceInOneDirectory
    WritePlaces.TwoRunsIntoOneTextDirectory)

function(tx_set_test_properties)
  foreach(test IN LISTS ARGN)
    string(LENGTH "${TX_TEST_PREFIX}" prefix_length)
    string(SUBSTRING "${test}" ${prefix_length} -1 name)
    if(tx_test_environment)
      set_tests_properties(${test} PROPERTIES ENVIRONMENT "${tx_test_environment}")
    endif()
    set(properties "")
    if(tx_test_fixture)
      # Under Wine: the build's own prefix, whatever WINEARCH CTest was given.
      list(APPEND properties FIXTURES_REQUIRED ${tx_test_fixture}
                             ENVIRONMENT_MODIFICATION WINEARCH=unset:)
    endif()
    foreach(kind IN LISTS tx_kinds)
      list(FIND tx_kind_${kind} "${name}" at)
      if(at GREATER -1)
        list(APPEND properties RESOURCE_LOCK ${TX_TEST_PREFIX}${kind} COST 1000)
      endif()
    endforeach()
    list(FIND tx_alone_tests "${name}" at)
    if(at GREATER -1)
      list(APPEND properties RUN_SERIAL TRUE)
    endif()
    list(FIND tx_long_tests "${name}" at)
    if(at GREATER -1)
      list(APPEND properties COST 1000)
    endif()
    list(FIND tx_disk_tests "${name}" at)
    if(at GREATER -1)
      # First of all: their chain through the few slots is the longest.
      list(APPEND properties RESOURCE_GROUPS disk:1 COST 2000)
    endif()
    if(properties)
      set_tests_properties(${test} PROPERTIES ${properties})
    endif()
  endforeach()
endfunction()
