// TX_CLEAN with other programs running beside it: a door appending to the
// log, a second TX_CLEAN, a log rotation, a signal. Every line that was in
// the log or was written to it must end up in a log once and whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fault_injection.h"
#include "files.h"
#include "log_fixtures.h"
#include "posix_machinery.h"
#include "probes.h"
#include "process.h"
#include "temp_dir.h"

namespace txtest {
namespace {

namespace fs = std::filesystem;

RunResult tx_clean(const std::vector<std::string>& args, const std::string& cwd) {
  return run_program(TX_CLEAN_PROGRAM, args, cwd);
}

RunResult door(const std::vector<std::string>& args, const std::string& cwd) {
  return run_program(DOOR_STANDIN_PROGRAM, args, cwd);
}

// The lines of a log with base lines of the stand-in, as TX_CLEAN leaves
// them.
std::string stripped_base(long count) {
  std::string log;
  char name[32];
  for (long n = 0; n < count; ++n) {
    std::snprintf(name, sizeof name, "B%06ld", n);
    log += kHead + name + ".ZIP - Al Vorquist\r\n";
  }
  return log;
}

void write_base(const TempDir& dir, const std::string& name, long count) {
  ASSERT_EQ(door({"base", dir.file(name), std::to_string(count)}, dir.path()).exit_code, 0);
}

// Waits until TX_CLEAN has made its copy, or the program has ended.
bool wait_for_copy(const std::string& path) {
  for (int i = 0; i < 20000; ++i) {
    if (file_exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return false;
}

// The door appends while TX_CLEAN runs over the log again and again. Runs
// end in bounded time; a run may decline the log ("Could not open"), but no
// line is lost, doubled or split, and the base lines stay in order.
TEST(TxCleanBeside, ADoorAppendingWhileItRuns) {
  // Windows tells of no writer that opens the log after the last look.
  SKIP_UNLESS_POSIX("file leases");
  const struct {
    const char* mode;
    long lines;
    long interval_us;
  } cases[] = {
      {"per-line", 400, 2000},   {"two-pieces", 300, 3000},
      {"cr-then-lf", 60, 30000},                          // the LF 15 ms behind its CR
      {"ctrlz", 400, 2000},      {"per-line", 20000, 0},  // a door that never pauses
  };
  for (const auto& c : cases) {
    const std::string what =
        std::string(c.mode) + " every " + std::to_string(c.interval_us) + " us";
    TempDir dir;
    constexpr long kBase = 20000;
    write_base(dir, "UP.LOG", kBase);
    const int writer = spawn_program(
        DOOR_STANDIN_PROGRAM,
        {c.mode, "UP.LOG", std::to_string(c.lines), std::to_string(c.interval_us)}, dir.path());
    char last[32];
    std::snprintf(last, sizeof last, "D%06ld", c.lines - 1);
    int runs = 0, declined = 0;
    // Runs until the door has written its last line.
    while (runs < 500 && read_file(dir.file("UP.LOG")).find(last) == std::string::npos) {
      const RunResult r = tx_clean({"UP.LOG"}, dir.path());
      ++runs;
      if (r.exit_code == 1) {
        ++declined;
        EXPECT_NE(r.err.find("Could not open UP.LOG\r\n"), std::string::npos) << what;
      } else {
        EXPECT_EQ(r.exit_code, 0) << what << ": " << r.out;
      }
    }
    EXPECT_EQ(wait_program(writer).exit_code, 0) << what;
    // One more run over the finished log.
    EXPECT_EQ(tx_clean({"UP.LOG"}, dir.path()).exit_code, 0) << what;
    const RunResult check =
        door({"check", "UP.LOG", std::to_string(kBase), std::to_string(c.lines)}, dir.path());
    EXPECT_EQ(check.exit_code, 0) << what << " after " << runs << " runs (" << declined
                                  << " declined): " << check.out;
    EXPECT_FALSE(file_exists(dir.file("TMP.LOG"))) << what;
    if (std::string(c.mode) != "ctrlz") {
      // Everything is stripped, and nothing is behind a Ctrl-Z.
      const std::string now = read_file(dir.file("UP.LOG"));
      EXPECT_EQ(now.find('\\'), std::string::npos) << what;
      EXPECT_EQ(now.compare(0, stripped_base(kBase).size(), stripped_base(kBase)), 0) << what;
    }
  }
}

// A door that keeps the log open for appending would write into the old file
// after the rename: the log is left to it, unchanged.
TEST(TxCleanBeside, ALogHeldOpenForWritingIsLeftAsItIs) {
  const struct {
    long base, lines, interval_us;
  } cases[] = {{2000, 1200, 5000}, {50000, 3000, 2000}};
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.base) + " lines, the door writing every " +
                             std::to_string(c.interval_us) + " us";
    TempDir dir;
    write_base(dir, "UP.LOG", c.base);
    const int writer = spawn_program(
        DOOR_STANDIN_PROGRAM,
        {"held-open", "UP.LOG", std::to_string(c.lines), std::to_string(c.interval_us)},
        dir.path());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const RunResult r = tx_clean({"UP.LOG"}, dir.path());
    char last[32];
    std::snprintf(last, sizeof last, "D%06ld", c.lines - 1);
    const bool door_still_writing = read_file(dir.file("UP.LOG")).find(last) == std::string::npos;
    EXPECT_EQ(wait_program(writer).exit_code, 0) << what;
    if (!door_still_writing) GTEST_SKIP() << what << ": the door finished before TX_CLEAN looked";
    EXPECT_EQ(r.exit_code, 1) << what << ": " << r.out;
    EXPECT_NE(r.err.find("Could not open UP.LOG\r\n"), std::string::npos) << what << r.err;
    EXPECT_FALSE(file_exists(dir.file("TMP.LOG"))) << what;
    const RunResult check =
        door({"check", "UP.LOG", std::to_string(c.base), std::to_string(c.lines)}, dir.path());
    EXPECT_EQ(check.exit_code, 0) << what << ": " << check.out;
    EXPECT_NE(read_file(dir.file("UP.LOG")).find("C:\\BBS"), std::string::npos)
        << what << ": not rewritten";
  }
}

// A root-owned log that anyone may write, in a directory anyone may write.
void open_to_all(const TempDir& dir, const std::string& log) {
  fs::permissions(dir.path(), fs::perms::all);
  fs::permissions(dir.file(log), fs::perms(0666));
}

// One run of TX_CLEAN as user, beside a door of the same user that writes
// lines to a root-owned log of base lines in mode, one every interval_us;
// what the run gave, whether the door was still writing when it ended, and
// the door's check of the log once it is done.
struct BesideADoor {
  RunResult run;
  bool door_still_writing = false;
  RunResult check;
};
BesideADoor run_beside_a_door(const std::vector<std::string>& user, const TempDir& dir,
                              const char* mode, long base, long lines, long interval_us) {
  write_base(dir, "UP.LOG", base);
  open_to_all(dir, "UP.LOG");
  const int writer = spawn_wrapped(
      user, DOOR_STANDIN_PROGRAM,
      {mode, "UP.LOG", std::to_string(lines), std::to_string(interval_us)}, dir.path());
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  BesideADoor b;
  b.run = run_wrapped(user, TX_CLEAN_PROGRAM, {"UP.LOG"}, dir.path());
  char last[32];
  std::snprintf(last, sizeof last, "D%06ld", lines - 1);
  b.door_still_writing = read_file(dir.file("UP.LOG")).find(last) == std::string::npos;
  EXPECT_EQ(wait_program(writer).exit_code, 0);
  b.check = door({"check", "UP.LOG", std::to_string(base), std::to_string(lines)}, dir.path());
  return b;
}

// Without a lease, a door that keeps the log open is seen among the
// processes the run may look at, and the log is left to it as with a
// lease: the door's lines would otherwise go into the old file after the
// rename.
TEST(TxCleanBeside, ALogHeldOpenWithoutALease) {
  std::string why;
  const std::vector<std::string> user = as_another_user(why);
  if (!why.empty()) GTEST_SKIP() << why;
  if (!fs::is_directory("/proc/self/fd")) GTEST_SKIP() << "needs /proc";
  TempDir dir;
  const BesideADoor b = run_beside_a_door(user, dir, "held-open", 2000, 1500, 4000);
  if (!b.door_still_writing) GTEST_SKIP() << "the door finished before TX_CLEAN looked";
  EXPECT_EQ(b.run.exit_code, 1) << b.run.out << b.run.err;
  EXPECT_NE(b.run.err.find("Could not open UP.LOG\r\n"), std::string::npos) << b.run.err;
  EXPECT_FALSE(file_exists(dir.file("TMP.LOG")));
  EXPECT_EQ(b.check.exit_code, 0) << b.check.out;
}

// Without a lease, a door that looked the log's name up in the moment
// before the rename writes its line into the old log, just before the
// rename, just after it, or 200 ms after it, holding the old log open till
// then, or writing and closing it while the run pauses between two looks
// at it: the run watches the old log after the rename until it has been
// still for a moment and every open of it since the last look has been
// closed, and the line goes to the end of the new log.
TEST(TxCleanBeside, ALineWrittenIntoTheOldLogAsItIsReplacedWithoutALease) {
  std::string why;
  const std::vector<std::string> user = as_another_user(why);
  if (!why.empty()) GTEST_SKIP() << why;
  SKIP_UNLESS_PRELOAD_ACTS_ON(TX_CLEAN_PROGRAM);
  constexpr long kBase = 2000;
  for (const char* when : {"before", "after", "held", "closed-in-a-pause"}) {
    TempDir dir;
    write_base(dir, "UP.LOG", kBase);
    open_to_all(dir, "UP.LOG");
    std::vector<std::string> wrapper = user;
    for (const std::string& w :
         {std::string("/usr/bin/env"), std::string("LD_PRELOAD=") + LATE_WRITER_LIBRARY,
          "TX_LATE_LOG=" + fs::canonical(dir.file("UP.LOG")).string(),
          "TX_LATE_LINE=" + kHead + "C:\\DOOR\\LATE.ZIP - Door\r\n",
          std::string("TX_LATE_WHEN=") + when})
      wrapper.push_back(w);
    const RunResult r = run_wrapped(wrapper, TX_CLEAN_PROGRAM, {"UP.LOG"}, dir.path());
    EXPECT_EQ(r.exit_code, 0) << when << ": " << r.err;
    EXPECT_TRUE(read_file(dir.file("UP.LOG")) ==
                stripped_base(kBase) + kHead + "LATE.ZIP - Door\r\n")
        << when << ": the line written in the moment of the rename is not at the log's end";
  }
}

// Without a lease, a door that opens the log in the moment after a look
// through /proc and holds it open, writing a line at once or only 200 ms
// later, then one every 50 ms: the look that allows the rename is one that
// no open of the log since its start has outlived, and it sees the door.
// The run waits for it or leaves the log to it; no line is lost.
TEST(TxCleanBeside, ADoorThatOpensTheLogJustAfterALookWithoutALease) {
  std::string why;
  const std::vector<std::string> user = as_another_user(why);
  if (!why.empty()) GTEST_SKIP() << why;
  SKIP_UNLESS_PRELOAD_ACTS_ON(TX_CLEAN_PROGRAM);
  if (!fs::is_directory("/proc/self/fd")) GTEST_SKIP() << "needs /proc";
  constexpr long kBase = 2000, kLines = 10;
  for (const char* wait_ms : {"0", "200"}) {
    TempDir dir;
    write_base(dir, "UP.LOG", kBase);
    open_to_all(dir, "UP.LOG");
    std::vector<std::string> wrapper = user;
    for (const std::string& w :
         {std::string("/usr/bin/env"), std::string("LD_PRELOAD=") + PROC_LOOK_LIBRARY,
          "TX_DOOR_LOG=" + fs::canonical(dir.file("UP.LOG")).string(),
          "TX_DOOR_LINES=" + std::to_string(kLines), "TX_DOOR_DONE=" + dir.file("DONE"),
          std::string("TX_DOOR_WAIT_MS=") + wait_ms})
      wrapper.push_back(w);
    const RunResult r = run_wrapped(wrapper, TX_CLEAN_PROGRAM, {"UP.LOG"}, dir.path());
    EXPECT_TRUE(r.exit_code == 0 ||
                (r.exit_code == 1 && r.err.find("Could not open UP.LOG\r\n") != std::string::npos))
        << wait_ms << " ms: " << r.exit_code << ": " << r.out << r.err;
    ASSERT_TRUE(wait_for_copy(dir.file("DONE"))) << wait_ms << " ms: the door did not finish";
    const RunResult check =
        door({"check", "UP.LOG", std::to_string(kBase), std::to_string(kLines)}, dir.path());
    EXPECT_EQ(check.exit_code, 0) << wait_ms << " ms: " << check.out;
  }
}

// Without a lease, a door of a user the run may not look at (another user's
// process) that opens the log while the run is under way, here while the
// copy goes to a slow disk, before the run's first look, and holds it open,
// writing a line every second for 5 s: no look can see it, but its open is
// told of, and the run waits until it is closed. No line is lost.
TEST(TxCleanBeside, ADoorOfAnotherUserThatOpensTheLogDuringTheRun) {
  std::string why;
  std::vector<std::string> user = as_another_user(why);
  if (!why.empty()) GTEST_SKIP() << why;
  SKIP_UNLESS_PRELOAD_ACTS_ON(TX_CLEAN_PROGRAM);
  const std::string other = std::to_string(60000 + std::random_device{}() % 5000);
  const std::vector<std::string> door_user = {"/usr/bin/setpriv", "--reuid=" + other,
                                              "--regid=" + other, "--clear-groups"};
  constexpr long kBase = 2000, kLines = 5;
  TempDir dir;
  write_base(dir, "UP.LOG", kBase);
  open_to_all(dir, "UP.LOG");
  std::vector<std::string> slow = user;
  for (const std::string& w :
       {std::string("/usr/bin/env"), std::string("LD_PRELOAD=") + SLOW_SYNC_LIBRARY,
        "TX_SYNC_MARK=" + dir.file("SYNCING"), std::string("TX_SYNC_MS=400")})
    slow.push_back(w);
  const int run = spawn_wrapped(slow, TX_CLEAN_PROGRAM, {"UP.LOG"}, dir.path());
  ASSERT_TRUE(wait_for_copy(dir.file("SYNCING"))) << "the run made no copy";
  const int writer =
      spawn_wrapped(door_user, DOOR_STANDIN_PROGRAM,
                    {"held-open", "UP.LOG", std::to_string(kLines), "1000000"}, dir.path());
  const RunResult r = wait_program(run);
  EXPECT_EQ(wait_program(writer).exit_code, 0);
  EXPECT_TRUE(r.exit_code == 0 ||
              (r.exit_code == 1 && r.err.find("Could not open UP.LOG\r\n") != std::string::npos))
      << r.exit_code << ": " << r.out << r.err;
  const RunResult check =
      door({"check", "UP.LOG", std::to_string(kBase), std::to_string(kLines)}, dir.path());
  EXPECT_EQ(check.exit_code, 0) << check.out;
}

// Without a lease, beside a door that opens the log for each piece of a
// line, a piece every 100 ms, with a look through /proc that takes 300 ms
// (as beside thousands of the user's processes): a piece comes while every
// look is under way, but each comes from an open that is closed again,
// which the system tells of. What came during the look is copied, and the
// log is rewritten while the door goes on, never left to a door that does
// not hold it open: of up to three runs one at least rewrites it while the
// door writes (a run that judged by the log's growth alone would leave it
// every time). No line is lost, doubled or split.
TEST(TxCleanBeside, ADoorWritingDuringEverySlowLookWithoutALease) {
  std::string why;
  std::vector<std::string> user = as_another_user(why);
  if (!why.empty()) GTEST_SKIP() << why;
  SKIP_UNLESS_PRELOAD_ACTS_ON(TX_CLEAN_PROGRAM);
  if (!fs::is_directory("/proc/self/fd")) GTEST_SKIP() << "needs /proc";
  constexpr long kBase = 2000, kLines = 200;  // 40 s, longer than three declines
  TempDir dir;
  write_base(dir, "UP.LOG", kBase);
  open_to_all(dir, "UP.LOG");
  const int writer =
      spawn_wrapped(user, DOOR_STANDIN_PROGRAM,
                    {"two-pieces", "UP.LOG", std::to_string(kLines), "200000"}, dir.path());
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  std::vector<std::string> slow = user;
  for (const std::string& w :
       {std::string("/usr/bin/env"), std::string("LD_PRELOAD=") + PROC_LOOK_LIBRARY,
        std::string("TX_LOOK_MS=300")})
    slow.push_back(w);
  char last[32];
  std::snprintf(last, sizeof last, "D%06ld", kLines - 1);
  bool rewritten_beside_the_door = false;
  std::string declines;
  for (int run = 0; run < 3 && !rewritten_beside_the_door; ++run) {
    const RunResult r = run_wrapped(slow, TX_CLEAN_PROGRAM, {"UP.LOG"}, dir.path());
    const bool door_still_writing = read_file(dir.file("UP.LOG")).find(last) == std::string::npos;
    ASSERT_TRUE(door_still_writing) << "the door ended before the runs did";
    ASSERT_TRUE(r.exit_code == 0 ||
                (r.exit_code == 1 && r.err.find("Could not open UP.LOG\r\n") != std::string::npos))
        << r.exit_code << ": " << r.out << r.err;
    rewritten_beside_the_door = r.exit_code == 0;
    if (r.exit_code != 0) declines += r.err;
  }
  EXPECT_TRUE(rewritten_beside_the_door)
      << "three runs left the log to a door that never held it open: " << declines;
  EXPECT_EQ(wait_program(writer).exit_code, 0);
  EXPECT_EQ(tx_clean({"UP.LOG"}, dir.path()).exit_code, 0);
  const RunResult check =
      door({"check", "UP.LOG", std::to_string(kBase), std::to_string(kLines)}, dir.path());
  EXPECT_EQ(check.exit_code, 0) << check.out;
}

// Without a lease, doors whose hold on the log the listing of a process's
// descriptors does not show: one whose files the system hides from its own
// user (it gave up root without an exec), one of root's that acts as the
// user (seteuid), a thread with a descriptor table of its own, a process
// whose first thread has ended, and a writer through a shared mapping whose
// descriptor is closed, writable from the start or made so later. Each is
// taken for a writer:
// the run waits for it or leaves the log to it, and no line is lost. The
// runs and the doors are of a user of this test's own, since a process of
// the run's user whose files are hidden counts as a writer of any log.
TEST(TxCleanBeside, DoorsHiddenFromAPlainLookWithoutALease) {
  std::string why;
  std::vector<std::string> user = as_another_user(why);
  if (!why.empty()) GTEST_SKIP() << why;
  if (!fs::is_directory("/proc/self/task")) GTEST_SKIP() << "needs /proc";
  if (const char* launcher = std::getenv("TX_TEST_LAUNCHER"); launcher && *launcher)
    GTEST_SKIP() << "the doors' threads and mappings are " << launcher << "'s own there";
  const std::string id = std::to_string(60000 + std::random_device{}() % 5000);
  user = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
  constexpr long kBase = 2000, kLines = 30;
  for (const std::string mode :
       {"not-dumpable", "seteuid", "own-table", "first-ended", "mapped", "mapped-later"}) {
    TempDir dir;
    write_base(dir, "UP.LOG", kBase);
    open_to_all(dir, "UP.LOG");
    // The seteuid door starts as root and gives up root itself.
    const int writer =
        mode == "seteuid"
            ? spawn_program(HIDDEN_WRITER_PROGRAM,
                            {mode, "UP.LOG", std::to_string(kLines), "100000", id}, dir.path())
            : spawn_wrapped(user, HIDDEN_WRITER_PROGRAM,
                            {mode, "UP.LOG", std::to_string(kLines), "100000"}, dir.path());
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const RunResult r = run_wrapped(user, TX_CLEAN_PROGRAM, {"UP.LOG"}, dir.path());
    EXPECT_TRUE(r.exit_code == 0 ||
                (r.exit_code == 1 && r.err.find("Could not open UP.LOG\r\n") != std::string::npos))
        << mode << ": " << r.exit_code << ": " << r.out << r.err;
    EXPECT_EQ(wait_program(writer).exit_code, 0) << mode;
    const RunResult last = run_wrapped(user, TX_CLEAN_PROGRAM, {"UP.LOG"}, dir.path());
    EXPECT_EQ(last.exit_code, 0) << mode << ": " << last.err;
    const RunResult check =
        door({"check", "UP.LOG", std::to_string(kBase), std::to_string(kLines)}, dir.path());
    EXPECT_EQ(check.exit_code, 0) << mode << ": " << check.out;
  }
}

// Without a lease, beside a door of the same user that opens the log for
// each piece of a line, a piece every 1.5 ms for 12 s, longer than a run
// waits for quiet (10 s): the run rewrites the log while the door goes on,
// if it finds a moment without a piece long enough for its look through
// /proc, or leaves the log to the door with the documented decline. Which
// of the two depends on how the machine schedules the run and the door;
// either way every line ends up in the log once and whole.
TEST(TxCleanBeside, ADoorWritingEveryFewMillisecondsWithoutALease) {
  std::string why;
  const std::vector<std::string> user = as_another_user(why);
  if (!why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  const BesideADoor b = run_beside_a_door(user, dir, "two-pieces", 20000, 4000, 3000);
  EXPECT_EQ(b.check.exit_code, 0) << b.check.out;
  EXPECT_TRUE(
      b.run.exit_code == 0 ||
      (b.run.exit_code == 1 && b.run.err.find("Could not open UP.LOG\r\n") != std::string::npos))
      << b.run.exit_code << ": " << b.run.out << b.run.err;
  if (b.run.exit_code == 1) {
    EXPECT_NE(read_file(dir.file("UP.LOG")).find("C:\\BBS"), std::string::npos)
        << "declined, but rewritten";
  }
}

// Without a lease, on a disk whose every sync takes long, a door that writes
// each line in pieces with pauses shorter than the moment of quiet TX_CLEAN
// waits for: pieces that come while the copy is synced are seen as the log
// growing, and no line is taken as whole before its end has come. Runs may
// leave the log to the door while it writes; once it has stopped, a run
// rewrites it. No line is lost, doubled or split.
TEST(TxCleanBeside, ADoorWritingInPiecesBesideASlowDiskWithoutALease) {
  std::string why;
  std::vector<std::string> user = as_another_user(why);
  if (!why.empty()) GTEST_SKIP() << why;
  SKIP_UNLESS_PRELOAD_ACTS_ON(TX_CLEAN_PROGRAM);
  constexpr long kBase = 2000, kLines = 16;
  for (const char* mode : {"cr-then-lf", "two-pieces"}) {
    TempDir dir;
    write_base(dir, "UP.LOG", kBase);
    open_to_all(dir, "UP.LOG");
    std::vector<std::string> clean = user;
    clean.push_back("/usr/bin/env");
    clean.push_back(std::string("LD_PRELOAD=") + SLOW_SYNC_LIBRARY);
    clean.push_back("TX_SYNC_MARK=" + dir.file("SYNCING"));
    clean.push_back("TX_SYNC_MS=400");
    // 150 ms between the pieces of a line, and between two lines.
    const int writer = spawn_program(
        DOOR_STANDIN_PROGRAM, {mode, "UP.LOG", std::to_string(kLines), "300000"}, dir.path());
    int runs = 0, rewritten = 0;
    const auto started = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - started < std::chrono::milliseconds(kLines * 300)) {
      const RunResult r = run_wrapped(clean, TX_CLEAN_PROGRAM, {"UP.LOG"}, dir.path());
      ASSERT_TRUE(r.exit_code == 0 || r.exit_code == 1) << mode << ": " << r.out << r.err;
      ++runs;
      rewritten += r.exit_code == 0 ? 1 : 0;
    }
    EXPECT_EQ(wait_program(writer).exit_code, 0) << mode;
    const RunResult last = run_wrapped(clean, TX_CLEAN_PROGRAM, {"UP.LOG"}, dir.path());
    EXPECT_EQ(last.exit_code, 0) << mode << ": " << last.err;
    const RunResult check =
        door({"check", "UP.LOG", std::to_string(kBase), std::to_string(kLines)}, dir.path());
    EXPECT_EQ(check.exit_code, 0) << mode << " after " << runs << " runs (" << rewritten
                                  << " rewrote the log while the door wrote): " << check.out;
  }
}

// A door that opens the log for each line it appends, at the pace of a
// busy board, beside a log large enough that reading it takes longer than
// the pause between two lines. The door goes on for longer than a run waits
// for a writer to let go: the run replaces the log while the door writes,
// rather than waiting for a pause that never comes and leaving it alone.
TEST(TxCleanBeside, ADoorAppendingToALargeLogIsFollowed) {
  SKIP_UNLESS_POSIX("file leases");
  constexpr long kBase = 999'999, kLines = 6000;  // base lines are numbered in 6 digits
  TempDir dir;
  write_base(dir, "UP.LOG", kBase);
  const int writer = spawn_program(
      DOOR_STANDIN_PROGRAM, {"per-line", "UP.LOG", std::to_string(kLines), "2000"}, dir.path());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const RunResult r = tx_clean({"UP.LOG"}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(wait_program(writer).exit_code, 0);
  const RunResult check =
      door({"check", "UP.LOG", std::to_string(kBase), std::to_string(kLines)}, dir.path());
  EXPECT_EQ(check.exit_code, 0) << check.out;
  const std::string now = read_file(dir.file("UP.LOG"));
  EXPECT_EQ(now.compare(0, stripped_base(kBase).size(), stripped_base(kBase)), 0);
}

// Two runs at once, started in one directory (two nodes' nightly events):
// both end with exit code 0 and every log holds its own lines, stripped.
TEST(TxCleanBeside, TwoRunsAtOnceInOneDirectory) {
  const struct {
    const char* name;
    std::vector<std::string> first, second;
  } cases[] = {
      {"two logs", {"A.LOG"}, {"B.LOG"}},
      {"one log", {"A.LOG"}, {"A.LOG"}},
      {"both logs in the other order", {"A.LOG", "B.LOG"}, {"B.LOG", "A.LOG"}},
  };
  constexpr long kLines = 200000;  // about 12 MiB each, so that the runs overlap
  for (const auto& c : cases) {
    for (int round = 0; round < 3; ++round) {
      TempDir dir;
      write_base(dir, "A.LOG", kLines);
      write_base(dir, "B.LOG", kLines / 2);
      const int first = spawn_program(TX_CLEAN_PROGRAM, c.first, dir.path());
      const int second = spawn_program(TX_CLEAN_PROGRAM, c.second, dir.path());
      EXPECT_EQ(wait_program(first).exit_code, 0) << c.name;
      EXPECT_EQ(wait_program(second).exit_code, 0) << c.name;
      EXPECT_TRUE(read_file(dir.file("A.LOG")) == stripped_base(kLines)) << c.name;
      const bool b_named = c.first.size() > 1 || c.first[0] == "B.LOG" || c.second[0] == "B.LOG";
      if (b_named) {
        EXPECT_TRUE(read_file(dir.file("B.LOG")) == stripped_base(kLines / 2)) << c.name;
      }
      EXPECT_FALSE(file_exists(dir.file("TMP.LOG"))) << c.name;
    }
  }
}

// The same where the current directory cannot be locked (one the runs may
// write to but not read, a file system without locks), each run given a log
// in a directory of its own: nothing keeps them apart, so they never share
// a temporary file's name. Both end with exit code 0 and each log holds its
// own lines, stripped.
TEST(TxCleanBeside, TwoRunsAtOnceWhereTheCurrentDirectoryCannotBeLocked) {
  SKIP_UNLESS_PRELOAD_ACTS_ON(TX_CLEAN_PROGRAM);
  const std::vector<std::string> no_locks = {
      "/usr/bin/env", std::string("LD_PRELOAD=") + RIVAL_RUN_LIBRARY, "TX_RIVAL_NO_DIR_LOCKS=1"};
  constexpr long kLines = 100000;  // about 6 MiB each, so that the runs overlap
  for (int round = 0; round < 3; ++round) {
    TempDir dir;
    fs::create_directory(dir.file("A"));
    fs::create_directory(dir.file("B"));
    write_base(dir, "A/UP.LOG", kLines);
    write_base(dir, "B/UP.LOG", kLines / 2);
    RunResult a, b;
    std::thread first(
        [&] { a = run_wrapped(no_locks, TX_CLEAN_PROGRAM, {"A/UP.LOG"}, dir.path()); });
    b = run_wrapped(no_locks, TX_CLEAN_PROGRAM, {"B/UP.LOG"}, dir.path());
    first.join();
    EXPECT_EQ(a.exit_code, 0) << "round " << round << ": " << a.out << a.err;
    EXPECT_EQ(b.exit_code, 0) << "round " << round << ": " << b.out << b.err;
    EXPECT_TRUE(read_file(dir.file("A/UP.LOG")) == stripped_base(kLines)) << "round " << round;
    EXPECT_TRUE(read_file(dir.file("B/UP.LOG")) == stripped_base(kLines / 2)) << "round " << round;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.is_regular_file()) left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << "round " << round << ": left " << left[0];
  }
}

// Another program makes TMP.LOG afresh in the moment before the run renames
// its copy (what a second run from the same current directory does when
// nothing keeps the two apart): the log never takes that file's place.
// Where the current directory cannot be locked the copy has a name of its
// own, so the other file is no concern of the run's, which ends as usual.
// Where it is locked, TMP.LOG is the run's own and the file put there all
// the same is noticed after the rename: the log gets its stripped text
// again, and the run stops with the run-time error.
TEST(TxCleanBeside, TmpLogMadeAfreshInTheMomentOfTheRename) {
  SKIP_UNLESS_PRELOAD_ACTS_ON(TX_CLEAN_PROGRAM);
  const struct {
    const char* name;
    bool dir_locks;
    int exit_code;
    const char* out;
    bool other_tmp_log_stays;
  } cases[] = {
      {"current directory not locked", false, 0, "", true},
      {"current directory locked", true, 100, "Runtime error 100 at 0003:000B.\r\n", false},
  };
  constexpr long kLines = 2000;
  for (const auto& c : cases) {
    TempDir dir;
    fs::create_directory(dir.file("logs"));
    write_base(dir, "logs/UP.LOG", kLines);
    std::vector<std::string> wrapper = {
        "/usr/bin/env", std::string("LD_PRELOAD=") + RIVAL_RUN_LIBRARY,
        "TX_RIVAL_LOG=" + fs::canonical(dir.file("logs/UP.LOG")).string()};
    if (!c.dir_locks) wrapper.push_back("TX_RIVAL_NO_DIR_LOCKS=1");
    const RunResult r = run_wrapped(wrapper, TX_CLEAN_PROGRAM, {"logs/UP.LOG"}, dir.path());
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << ": " << r.out << r.err;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_TRUE(read_file(dir.file("logs/UP.LOG")) == stripped_base(kLines))
        << c.name << ": the log does not hold its stripped text";
    EXPECT_EQ(file_exists(dir.file("TMP.LOG")), c.other_tmp_log_stays) << c.name;
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.file("logs"))) ++entries;
    EXPECT_EQ(entries, 1u) << c.name << ": no copy is left beside the log";
  }
}

// The same, and the rename that puts the copy in the log's place once more
// fails too: the log's stripped text, in nothing but that copy, stays beside
// the log under the copy's own name, and the run stops with the rename's
// run-time error.
TEST(TxCleanBeside, TmpLogMadeAfreshAndTheSecondRenameFails) {
  SKIP_UNLESS_PRELOAD_ACTS_ON(TX_CLEAN_PROGRAM);
  constexpr long kLines = 2000;
  TempDir dir;
  fs::create_directory(dir.file("logs"));
  write_base(dir, "logs/UP.LOG", kLines);
  const std::vector<std::string> wrapper = {
      "/usr/bin/env", std::string("LD_PRELOAD=") + RIVAL_RUN_LIBRARY,
      "TX_RIVAL_LOG=" + fs::canonical(dir.file("logs/UP.LOG")).string(), "TX_RIVAL_FAIL_AGAIN=1"};
  const RunResult r = run_wrapped(wrapper, TX_CLEAN_PROGRAM, {"logs/UP.LOG"}, dir.path());
  EXPECT_EQ(r.exit_code, 5) << r.out << r.err;
  EXPECT_EQ(r.out, "Runtime error 005 at 0003:0004.\r\n");
  std::vector<std::string> kept;
  for (const auto& e : fs::directory_iterator(dir.file("logs")))
    if (e.path().filename() != "UP.LOG") kept.push_back(e.path().string());
  ASSERT_EQ(kept.size(), 1u) << "no copy, or more than one, beside the log";
  EXPECT_TRUE(read_file(kept[0]) == stripped_base(kLines)) << "the copy kept is not the log's text";
}

// A log rotated while it is rewritten: the fresh log keeps its lines, the
// rotated one holds the old text (stripped or not), and the old text never
// comes back under the log's name.
TEST(TxCleanBeside, ALogRotatedUnderIt) {
  const struct {
    const char* name;
    bool truncate;  // copy, then truncate; else move away and start afresh
    bool regrow;    // the fresh log grows past the old one's size at once
  } cases[] = {{"moved away", false, false},
               {"copied and truncated", true, false},
               {"copied, truncated and written past the old size", true, true}};
  constexpr long kLines = 1'000'000;
  for (const auto& c : cases) {
    // A rotation that comes after the rewrite has ended shows nothing; on a
    // busy machine the test may be late by so much, so it tries again.
    bool rotated_under_it = false;
    for (int attempt = 0; attempt < 5 && !rotated_under_it; ++attempt) {
      TempDir dir;
      write_base(dir, "UP.LOG", kLines);
      const std::string old_text = read_file(dir.file("UP.LOG"));
      std::string fresh = kHead + "C:\\NEW\\FRESH.ZIP - Door\r\n";
      while (c.regrow && fresh.size() <= old_text.size()) fresh += fresh;
      const int pid = spawn_program(TX_CLEAN_PROGRAM, {"UP.LOG"}, dir.path());
      const bool caught = wait_for_copy(dir.file("TMP.LOG"));
      if (c.truncate) {
        fs::copy_file(dir.file("UP.LOG"), dir.file("UP.LOG.1"));
        fs::resize_file(dir.file("UP.LOG"), 0);
        append_file(dir.file("UP.LOG"), fresh);
      } else {
        fs::rename(dir.file("UP.LOG"), dir.file("UP.LOG.1"));
        write_file(dir.file("UP.LOG"), fresh);
      }
      const RunResult r = wait_program(pid);
      rotated_under_it = caught && r.exit_code != 0;
      if (!rotated_under_it) continue;
      EXPECT_EQ(r.exit_code, 100) << c.name;
      EXPECT_TRUE(read_file(dir.file("UP.LOG")) == fresh) << c.name;
      EXPECT_TRUE(read_file(dir.file("UP.LOG.1")) == old_text) << c.name;
      EXPECT_FALSE(file_exists(dir.file("TMP.LOG"))) << c.name;
    }
    if (!rotated_under_it) GTEST_SKIP() << c.name << ": the rewrite ended before the rotation";
  }
}

// Two runs, each in its own directory, each given a link to a log in the
// other's: the locks are taken in one order, so neither waits for ever.
TEST(TxCleanBeside, TwoRunsThroughLinksIntoEachOthersDirectories) {
  SKIP_UNLESS_POSIX("symbolic links");
  if (!have_command("timeout")) GTEST_SKIP() << "timeout (coreutils) is not installed";
  for (int round = 0; round < 10; ++round) {
    TempDir dir;
    fs::create_directory(dir.file("X"));
    fs::create_directory(dir.file("Z"));
    write_base(dir, "X/REAL_A.LOG", 2000);
    write_base(dir, "Z/REAL_B.LOG", 2000);
    fs::create_symlink(dir.file("Z/REAL_B.LOG"), dir.file("X/B.LOG"));
    fs::create_symlink(dir.file("X/REAL_A.LOG"), dir.file("Z/A.LOG"));
    RunResult in_x, in_z;
    std::thread first([&] {
      in_x = run_wrapped({"/usr/bin/timeout", "60"}, TX_CLEAN_PROGRAM, {"B.LOG"}, dir.file("X"));
    });
    in_z = run_wrapped({"/usr/bin/timeout", "60"}, TX_CLEAN_PROGRAM, {"A.LOG"}, dir.file("Z"));
    first.join();
    EXPECT_EQ(in_x.exit_code, 0) << "round " << round;
    EXPECT_EQ(in_z.exit_code, 0) << "round " << round;
    EXPECT_EQ(read_file(dir.file("X/REAL_A.LOG")), stripped_base(2000));
    EXPECT_EQ(read_file(dir.file("Z/REAL_B.LOG")), stripped_base(2000));
  }
}

// A log named by a descriptor in /proc (as "3<LOG" gives one) whose file
// has since lost its name, removed or replaced by another program, leads
// nowhere: the run ends with "Could not open", instead of looking for the
// file for ever, and the log under the name is left as it is.
TEST(TxCleanBeside, ADescriptorWhoseFileHasLostItsName) {
  SKIP_UNLESS_POSIX("descriptors named in /proc");
  if (!fs::is_directory("/proc/self/fd")) GTEST_SKIP() << "needs /proc";
  if (!have_command("timeout")) GTEST_SKIP() << "timeout (coreutils) is not installed";
  const struct {
    const char* name;
    const char* then;  // what happens to the log's name once it is open
  } cases[] = {{"removed", "rm UP.LOG"}, {"replaced", "cp UP.LOG NEW && mv NEW UP.LOG"}};
  for (const auto& c : cases) {
    TempDir dir;
    write_base(dir, "UP.LOG", 10);
    const std::string before = read_file(dir.file("UP.LOG"));
    const std::string script =
        std::string("exec 3<UP.LOG && ") + c.then + " && exec \"$@\" /proc/self/fd/3";
    const RunResult r = run_wrapped({"/usr/bin/timeout", "20", "/bin/sh", "-c", script, "sh"},
                                    TX_CLEAN_PROGRAM, {}, dir.path());
    EXPECT_EQ(r.exit_code, 1) << c.name << " (124: still looking after 20 s)";
    EXPECT_NE(r.err.find("Could not open /proc/self/fd/3\r\n"), std::string::npos)
        << c.name << ": " << r.err;
    EXPECT_FALSE(file_exists(dir.file("TMP.LOG"))) << c.name;
    if (file_exists(dir.file("UP.LOG"))) {
      EXPECT_TRUE(read_file(dir.file("UP.LOG")) == before) << c.name;
    }
  }
}

// A log named TMP.LOG in the current directory, given beside another log,
// is a log: it is rewritten and kept, never taken for a left-over copy.
TEST(TxCleanBeside, ALogNamedTmpLogBesideAnother) {
  TempDir dir;
  write_base(dir, "TMP.LOG", 100);
  write_base(dir, "UP.LOG", 5);
  const RunResult r = tx_clean({"TMP.LOG", "UP.LOG"}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(read_file(dir.file("TMP.LOG")), stripped_base(100));
  EXPECT_EQ(read_file(dir.file("UP.LOG")), stripped_base(5));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2u) << "no temporary file is left";
}

// A file-size limit lower than the copy: the write that passes it fails and
// is reported; the log stays and the copy goes.
TEST(TxCleanBeside, AFileSizeLimit) {
  SKIP_UNLESS_POSIX("file-size limits (ulimit -f)");
  TempDir dir;
  write_base(dir, "UP.LOG", 20000);
  const std::string before = read_file(dir.file("UP.LOG"));
  const RunResult r = run_wrapped({"/bin/sh", "-c", "ulimit -f 100 && exec \"$0\" \"$@\""},
                                  TX_CLEAN_PROGRAM, {"UP.LOG"}, dir.path());
  EXPECT_EQ(r.exit_code, 27) << r.out;  // EFBIG
  EXPECT_EQ(r.out, "Runtime error 027 at 0003:0001.\r\n");
  EXPECT_TRUE(read_file(dir.file("UP.LOG")) == before);
  EXPECT_FALSE(file_exists(dir.file("TMP.LOG")));
}

TEST(TxCleanBeside, ALogWithASecondNameIsLeftAsItIs) {
  TempDir dir;
  write_base(dir, "UP.LOG", 10);
  const std::string before = read_file(dir.file("UP.LOG"));
  fs::create_hard_link(dir.file("UP.LOG"), dir.file("OTHER.LOG"));
  if (fs::hard_link_count(dir.file("UP.LOG")) != 2)
    GTEST_SKIP() << "this system does not tell how many names a file has";
  const RunResult r = tx_clean({"UP.LOG"}, dir.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("Stripping paths from UP.LOGCould not open UP.LOG\r\n"), std::string::npos)
      << r.err;
  EXPECT_EQ(read_file(dir.file("UP.LOG")), before);
  EXPECT_EQ(fs::hard_link_count(dir.file("UP.LOG")), 2u);
}

// SIGTERM, SIGHUP and SIGQUIT take the copy with them and end the run as the
// signal does; while it is made, the copy is its owner's alone.
TEST(TxCleanBeside, ASignalRemovesTheCopy) {
  SKIP_UNLESS_POSIX("signals and permission bits");
  for (const int sig : termination_signals()) {
    TempDir dir;
    write_base(dir, "UP.LOG", 1'000'000);
    fs::permissions(dir.file("UP.LOG"), fs::perms(0644));
    const std::string before = read_file(dir.file("UP.LOG"));
    const int pid = spawn_program(TX_CLEAN_PROGRAM, {"UP.LOG"}, dir.path());
    const bool caught = wait_for_copy(dir.file("TMP.LOG"));
    std::error_code ec;
    const fs::perms copy_mode = fs::status(dir.file("TMP.LOG"), ec).permissions();
    signal_program(pid, sig);
    const RunResult r = wait_program(pid);
    if (!caught || r.exit_code == 0) GTEST_SKIP() << "the rewrite ended before the signal";
    if (!ec) {
      EXPECT_EQ(copy_mode, fs::perms(0600)) << "signal " << sig;
    }
    EXPECT_EQ(r.signal, sig);
    EXPECT_FALSE(file_exists(dir.file("TMP.LOG"))) << "signal " << sig;
    EXPECT_TRUE(read_file(dir.file("UP.LOG")) == before) << "signal " << sig;
  }
}

// A SIGIO, which a caller's socket or a terminal set for signal-driven
// input raises when a key comes, is no stop: the rewrite under way goes on
// to its end, and no copy is left.
TEST(TxCleanBeside, ASigioIsNoStop) {
  SKIP_UNLESS_POSIX("signals");
  TempDir dir;
  write_base(dir, "UP.LOG", 1'000'000);
  const int pid = spawn_program(TX_CLEAN_PROGRAM, {"UP.LOG"}, dir.path());
  const bool caught = wait_for_copy(dir.file("TMP.LOG"));
  signal_program(pid, input_signal());
  const RunResult r = wait_program(pid);
  if (!caught) GTEST_SKIP() << "no copy was seen: the signal may have come after the run";
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(read_file(dir.file("UP.LOG")) == stripped_base(1'000'000));
  EXPECT_FALSE(file_exists(dir.file("TMP.LOG")));
}

// What a command prints, through a file of the test's own: the same suite of
// another build may be running this test at the same moment.
std::string command_output(const std::string& command) {
  const TempDir dir;
  const std::string out_file = dir.file("output");
  if (std::system((command + " >" + out_file + " 2>&1").c_str()) != 0) return "(failed)";
  return read_file(out_file);
}

// The access control list that lets the door's account append, and other
// extended attributes, stay on the rewritten log.
TEST(TxCleanBeside, KeepsTheAccessControlListAndAttributes) {
  SKIP_UNLESS_POSIX("access control lists");
  if (!have_command("setfacl") || !have_command("setfattr"))
    GTEST_SKIP() << "setfacl and setfattr (Debian packages acl, attr) are not installed";
  TempDir dir;
  write_base(dir, "UP.LOG", 10);
  const std::string log = dir.file("UP.LOG");
  fs::permissions(log, fs::perms(0640));
  if (std::system(("setfacl -m u:65534:rw " + log).c_str()) != 0 ||
      std::system(("setfattr -n user.door -v node1 " + log).c_str()) != 0)
    GTEST_SKIP() << "this file system takes no access control lists or user attributes";
  const std::string acl_before = command_output("getfacl -cn " + log);
  EXPECT_EQ(tx_clean({"UP.LOG"}, dir.path()).exit_code, 0);
  EXPECT_EQ(read_file(log), stripped_base(10));
  EXPECT_EQ(command_output("getfacl -cn " + log), acl_before);
  EXPECT_EQ(command_output("getfattr --absolute-names --only-values -n user.door " + log), "node1");
  EXPECT_EQ(fs::status(log).permissions(), fs::perms(0660)) << "the mask stays rw";
}

// A read-only log of its owner's, with a user attribute, cleaned by that
// owner: the copy takes the attribute while it may still be written, then
// the log's rights.
TEST(TxCleanBeside, AReadOnlyLogOfTheUsersOwnKeepsItsAttributes) {
  std::string why;
  const std::vector<std::string> user = as_another_user(why);
  if (!why.empty()) GTEST_SKIP() << why;
  if (!have_command("setfattr")) GTEST_SKIP() << "setfattr (Debian package attr) is not installed";
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  write_base(dir, "UP.LOG", 10);
  const std::string log = dir.file("UP.LOG");
  if (std::system(("setfattr -n user.door -v node1 " + log).c_str()) != 0)
    GTEST_SKIP() << "this file system takes no user attributes";
  ASSERT_TRUE(set_owner(log, 65534, 65534));
  fs::permissions(log, fs::perms(0444));
  const RunResult r = run_wrapped(user, TX_CLEAN_PROGRAM, {"UP.LOG"}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(read_file(log), stripped_base(10));
  EXPECT_EQ(command_output("getfattr --absolute-names --only-values -n user.door " + log), "node1");
  EXPECT_EQ(fs::status(log).permissions(), fs::perms(0444));
}

// A log whose directory is mounted a second time (a bind mount) is reached
// from the current directory through another mount: the copy moves beside
// it before the rename.
TEST(TxCleanBeside, ALogThroughABindMount) {
  SKIP_UNLESS_POSIX("bind mounts");
  if (!running_as_root()) GTEST_SKIP() << "needs root to bind-mount a directory";
  TempDir dir;
  fs::create_directory(dir.file("logs"));
  fs::create_directory(dir.file("bbs"));
  if (std::system(("mount --bind " + dir.file("logs") + " " + dir.file("bbs")).c_str()) != 0)
    GTEST_SKIP() << "bind-mounting failed here";
  write_base(dir, "bbs/UP.LOG", 1000);
  const RunResult r = tx_clean({"bbs/UP.LOG"}, dir.path());
  unmount(dir.file("bbs"));
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(read_file(dir.file("logs/UP.LOG")), stripped_base(1000));
  EXPECT_FALSE(file_exists(dir.file("TMP.LOG")));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.file("logs"))) ++entries;
  EXPECT_EQ(entries, 1u) << "no temporary file is left beside the log";
}

// A log that the rewrite would not change is not replaced: same file, same
// times.
TEST(TxCleanBeside, ALogWithNothingToChangeIsLeftAlone) {
  const std::string big(300 * 1024, 'b');
  const struct {
    const char* name;
    std::string log;
    bool changes;
  } cases[] = {
      {"empty", "", false},
      {"stripped lines", stripped_base(3000), false},
      {"a line longer than the read buffer", kHead + big + "\r\n" + stripped_base(2), false},
      // Its CR is the last byte a 256 KiB read buffer holds, its LF the first
      // of the next read.
      {"a line that fills the read buffer up to its CR",
       kHead + std::string(256 * 1024 - 1 - kHead.size(), 'f') + "\r\n" + stripped_base(2), false},
      {"a colon elsewhere", kHead + "GAME.ZIP - at 12:30 C:\\X\r\n", false},
      {"a drive letter at the end", stripped_base(3000) + kHead + "C:\\A\\X.ZIP\r\n", true},
      {"a lone CR", stripped_base(3) + "x\ry\r\n", true},
      {"no line end at the end", stripped_base(3) + "x", true},
      {"a CR at the end", stripped_base(3) + "x\r", true},
      {"a Ctrl-Z", stripped_base(3) + "\x1a", true},
      {"a long line with a drive letter", kHead + "C:" + big + "\r\n", true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir.file("UP.LOG"), c.log);
    // Whole seconds, which every file system keeps as they are.
    const auto time = std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now() -
                                                               std::chrono::hours(24));
    fs::last_write_time(dir.file("UP.LOG"), time);
    const RunResult r = tx_clean({"UP.LOG"}, dir.path());
    EXPECT_EQ(r.exit_code, 0) << c.name;
    EXPECT_EQ(r.err.substr(r.err.find("Stripping")), "Stripping paths from UP.LOG\r\n") << c.name;
    EXPECT_EQ(fs::last_write_time(dir.file("UP.LOG")) != time, c.changes) << c.name;
    if (!c.changes) {
      EXPECT_TRUE(read_file(dir.file("UP.LOG")) == c.log) << c.name;
    }
  }
}

// Runs killed while they copy a log that lies on another file system than
// the current directory leave their copies beside the log: the next run
// removes them before it makes its own.
TEST(TxCleanBeside, CopiesOfKilledRunsBesideTheLog) {
  TempDir dir;
  Tmpfs other(dir.file("other"), "512m");
  SKIP_UNLESS_MOUNTED(other);
  constexpr long kLines = 1'000'000;
  ASSERT_EQ(door({"base", dir.file("other/UP.LOG"), std::to_string(kLines)}, dir.path()).exit_code,
            0);
  int left = 0;
  for (int kill = 0; kill < 4; ++kill) {
    const int pid = spawn_program(TX_CLEAN_PROGRAM, {dir.file("other/UP.LOG")}, dir.path());
    // Killed once its copy beside the log has some bytes.
    for (int i = 0; i < 20000; ++i) {
      bool copying = false;
      for (const auto& e : fs::directory_iterator(dir.file("other")))
        copying = copying || (e.path().extension() == ".TMP" && e.file_size() > 0);
      if (copying) break;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    kill_program(pid);
    wait_program(pid);
    int copies = 0;
    for (const auto& e : fs::directory_iterator(dir.file("other")))
      copies += e.path().extension() == ".TMP" ? 1 : 0;
    EXPECT_LE(copies, 1) << "after kill " << kill << ", the copies of earlier runs are gone";
    left += copies;
  }
  if (left == 0) GTEST_SKIP() << "every run ended before it could be killed with its copy made";
  EXPECT_EQ(tx_clean({dir.file("other/UP.LOG")}, dir.path()).exit_code, 0);
  EXPECT_EQ(read_file(dir.file("other/UP.LOG")), stripped_base(kLines));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.file("other"))) ++entries;
  EXPECT_EQ(entries, 1u) << "only the log is left";
}

// A writer that changes a line the copy already holds, in place, while the
// rewrite runs: the change is kept, not undone by the rename.
TEST(TxCleanBeside, ALineChangedInPlaceDuringTheRunIsKept) {
  constexpr long kLines = 2'000'000;
  const std::string stripped = stripped_base(kLines);
  int changed_in_time = 0;
  for (int attempt = 0; attempt < 3 && changed_in_time == 0; ++attempt) {
    TempDir dir;
    write_base(dir, "UP.LOG", kLines);
    std::string log = read_file(dir.file("UP.LOG"));
    // The name of the tenth line's user, changed to one of the same length.
    std::size_t at = 0;
    for (int line = 0; line < 10; ++line) at = log.find("\r\n", at) + 2;
    at = log.find(" - ", at) + 3;
    const int pid = spawn_program(TX_CLEAN_PROGRAM, {"UP.LOG"}, dir.path());
    bool changed = false;
    for (int i = 0; i < 20000 && !changed; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      std::error_code ec;
      const auto size = fs::file_size(dir.file("TMP.LOG"), ec);
      if (ec || size < (1u << 20)) continue;
      if (size > stripped.size() / 2) break;
      std::FILE* f = std::fopen(dir.file("UP.LOG").c_str(), "r+b");
      ASSERT_NE(f, nullptr);
      std::fseek(f, static_cast<long>(at), SEEK_SET);
      std::fwrite("Zz", 1, 2, f);
      std::fclose(f);
      changed = file_exists(dir.file("TMP.LOG"));  // still the old log, not yet replaced
    }
    const RunResult r = wait_program(pid);
    if (!changed) continue;
    ++changed_in_time;
    std::string want = stripped;
    const std::size_t line10 = [&] {
      std::size_t p = 0;
      for (int line = 0; line < 10; ++line) p = want.find("\r\n", p) + 2;
      return want.find(" - ", p) + 3;
    }();
    want.replace(line10, 2, "Zz");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    const std::string now = read_file(dir.file("UP.LOG"));
    EXPECT_EQ(now.size(), want.size());
    EXPECT_TRUE(now == want) << "the change is undone: " << now.substr(line10 - 20, 40);
    EXPECT_FALSE(file_exists(dir.file("TMP.LOG")));
  }
  if (changed_in_time == 0) GTEST_SKIP() << "no run could be caught while it copied";
}

// The disk made slow: each of TX_CLEAN's syncs waits first, with its signals
// held off as in a sync the kernel cannot interrupt, while a file marks it.
// A door that opens the log for each line it appends meanwhile gets through
// at once: its line is written while the sync still waits, whatever the run
// is doing, and every line ends up in the log once.
TEST(TxCleanBeside, ADoorIsNeverHeldUpByTheDisk) {
  SKIP_UNLESS_POSIX("preloaded libraries and file leases");
  if (programs_sanitized()) GTEST_SKIP() << "a preloaded library cannot run beside the sanitizer";
  if (const std::string why = fiu_cannot_act_on(TX_CLEAN_PROGRAM); !why.empty())
    GTEST_SKIP() << "a preloaded library cannot act here either: " << why;
  TempDir dir;
  constexpr long kBase = 20000;
  write_base(dir, "UP.LOG", kBase);
  const std::string mark = dir.file("SYNCING");
  const int pid =
      spawn_program("/usr/bin/env",
                    {std::string("LD_PRELOAD=") + SLOW_SYNC_LIBRARY, "TX_SYNC_MARK=" + mark,
                     "TX_SYNC_MS=400", TX_CLEAN_PROGRAM, "UP.LOG"},
                    dir.path());
  std::atomic<bool> ended{false};
  int through = 0, held_up = 0;
  std::string appended;
  // The mark's text, or nothing once the sync has ended (it may end at any
  // moment).
  const auto read_mark = [&] {
    std::ifstream in(mark, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  std::thread door_lines([&] {
    std::string last;
    for (int n = 0; !ended; std::this_thread::sleep_for(std::chrono::microseconds(200))) {
      const std::string sync = read_mark();
      if (sync.empty() || sync == last) continue;
      last = sync;
      // Only a sync that began a moment ago: a line written near the end of
      // its wait may see it end without having waited for it.
      const long long began = std::atoll(sync.substr(sync.find(' ') + 1).c_str());
      const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
      if (now - began > 100'000'000) continue;
      const std::string name = "LATE" + std::to_string(n++) + ".ZIP - Door";
      append_file(dir.file("UP.LOG"), kHead + "C:\\DOOR\\" + name + "\r\n");
      appended += kHead + name + "\r\n";
      ++(read_mark() == sync ? through : held_up);
    }
  });
  const RunResult r = wait_program(pid);
  ended = true;
  door_lines.join();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(held_up, 0) << "the door's line waited for a sync to end " << held_up << " times";
  // The lines written after the run's last look are in the new log too.
  const std::string now = read_file(dir.file("UP.LOG"));
  const std::string base = stripped_base(kBase);
  EXPECT_EQ(now.compare(0, base.size(), base), 0);
  std::string lines = now.substr(std::min(base.size(), now.size()));
  for (std::size_t at = lines.find("C:\\DOOR\\"); at != std::string::npos;
       at = lines.find("C:\\DOOR\\"))
    lines.erase(at, 8);
  EXPECT_EQ(lines, appended);
  if (through + held_up == 0) GTEST_SKIP() << "no sync was seen soon enough after its start";
}

}  // namespace
}  // namespace txtest
