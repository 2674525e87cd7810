// TX_CLEAN run as a process: the rewritten bytes, the temporary file, and
// real faults (another file system, a full disk, injected failures, a kill).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fault_injection.h"
#include "files.h"
#include "log_fixtures.h"
#include "posix_machinery.h"
#include "probes.h"
#include "process.h"
#include "pty_runner.h"
#include "temp_dir.h"
#include "windows_machinery.h"

namespace txtest {
namespace {

namespace fs = std::filesystem;

RunResult tx_clean(const std::vector<std::string>& args, const std::string& cwd) {
  return run_program(TX_CLEAN_PROGRAM, args, cwd);
}

TEST(TxClean, UsageWithoutArguments) {
  TempDir dir;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{}, {""}}) {
    const RunResult r = tx_clean(args, dir.path());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kCleanBanner +
                         "Syntax : TX_CLEAN logfilename.ext etc.\r\n"
                         "         TX_CLEAN uploads.log download.log\r\n"
                         "         Remember to change dir so that where the logfiles are, is the "
                         "current\r\n");
  }
}

TEST(TxClean, RewritesLogs) {
  const std::string x300(300, 'x');
  const std::string deep = "C:\\" + std::string(280, 'D') + "\\DEEP.ZIP - Al";
  const struct {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"drive and path", kHead + "C:\\FILES\\UP\\GAME.ZIP - Al Vorquist\r\n",
       kHead + "GAME.ZIP - Al Vorquist\r\n"},
      {"root directory", kHead + "C:\\GAME.ZIP\r\n", kHead + "GAME.ZIP\r\n"},
      {"drive without a backslash", kHead + "C:GAME.ZIP - Al\r\n", kHead + "GAME.ZIP - Al\r\n"},
      {"a path in the tail", kHead + "D:\\A\\B.TXT - see C:\\X\r\n",
       kHead + "B.TXT - see C:\\X\r\n"},
      {"no drive", kHead + "\\FILES\\GAME.ZIP - Al\r\n", kHead + "\\FILES\\GAME.ZIP - Al\r\n"},
      {"a colon elsewhere", "01-Jan-93 12:00 GAME.ZIP - at 12:30 C:\\X\r\n",
       "01-Jan-93 12:00 GAME.ZIP - at 12:30 C:\\X\r\n"},
      {"exactly 18 bytes", kHead + "C:\r\n", kHead + "\r\n"},
      {"short lines", "a\r\n\r\nshort\r\n", "a\r\n\r\nshort\r\n"},
      {"CR-only line ends", kHead + "C:\\A\\X.ZIP\r" + kHead + "Y.ZIP\r",
       kHead + "X.ZIP\r\n" + kHead + "Y.ZIP\r\n"},
      {"LF-only line ends are no line ends", kHead + "C:\\A\\X.ZIP\nsecond\n",
       kHead + "X.ZIP\nsecond\n\r\n"},
      {"no line end on the last line", kHead + "C:\\A\\X.ZIP", kHead + "X.ZIP\r\n"},
      {"a Ctrl-Z at the end is dropped", kHead + "C:\\A\\X.ZIP\r\n\x1a", kHead + "X.ZIP\r\n"},
      {"text after a Ctrl-Z stays", kHead + "C:\\A\\X.ZIP\r\n\x1a" + kHead + "C:\\OLD\\Y.ZIP\r\n",
       kHead + "X.ZIP\r\n\x1a" + kHead + "C:\\OLD\\Y.ZIP\r\n"},
      {"a Ctrl-Z inside a line", kHead + "C:\\A\\X.Z\x1aIP\r\n",
       kHead + "X.Z\r\n\x1a"
               "IP\r\n"},
      {"a 300-byte line is kept whole", kHead + "C:\\A\\" + x300 + " - Al\r\n",
       kHead + x300 + " - Al\r\n"},
      {"the path of a long line ends past byte 255", kHead + deep + "\r\n",
       kHead + "DEEP.ZIP - Al\r\n"},
      {"an empty log", "", ""},
      {"NUL and high bytes", kHead + std::string("C:\\\x80\\\0\xFF.ZIP\r\n", 13),
       kHead + std::string("\0\xFF.ZIP\r\n", 8)},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir.file("LOG"), c.before);
    const RunResult r = tx_clean({"LOG"}, dir.path());
    EXPECT_EQ(r.exit_code, 0) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err, kCleanBanner + "Stripping paths from LOG\r\n") << c.name;
    EXPECT_EQ(read_file(dir.file("LOG")), c.after) << c.name;
    EXPECT_FALSE(file_exists(dir.file("TMP.LOG"))) << c.name;
    // A second run over the stripped log changes nothing.
    EXPECT_EQ(tx_clean({"LOG"}, dir.path()).exit_code, 0);
    EXPECT_EQ(read_file(dir.file("LOG")), c.after) << c.name << ", second run";
  }
}

// Lines longer than the input buffer are read back in pieces; every byte
// stays, and the path is found however far it reaches.
TEST(TxClean, LinesLongerThanTheInputBuffer) {
  const std::string big(700 * 1024, 'b');
  const struct {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"path far out", kHead + "C:\\" + big + "\\NAME.ZIP - Al\r\nnext\r\n",
       kHead + "NAME.ZIP - Al\r\nnext\r\n"},
      {"tail far out", kHead + "C:\\P\\F.ZIP - " + big + "\\X\r\n",
       kHead + "F.ZIP - " + big + "\\X\r\n"},
      {"no drive", kHead + big + "\r\n" + kHead + "C:\\A\\B\r\n",
       kHead + big + "\r\n" + kHead + "B\r\n"},
      {"last line without a line end", kHead + "C:" + big, kHead + big + "\r\n"},
      {"Ctrl-Z far out",
       kHead + "C:\\A\\" + big +
           "\x1a"
           "rest",
       kHead + big +
           "\r\n\x1a"
           "rest"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir.file("BIG.LOG"), c.before);
    const RunResult r = tx_clean({"BIG.LOG"}, dir.path());
    EXPECT_EQ(r.exit_code, 0) << c.name;
    EXPECT_TRUE(read_file(dir.file("BIG.LOG")) == c.after) << c.name;
  }
}

TEST(TxClean, StopsAtALogThatCannotBeOpened) {
  TempDir dir;
  write_file(dir.file("ONE.LOG"), kHead + "C:\\A\\ONE.ZIP\r\n");
  write_file(dir.file("THREE.LOG"), kHead + "C:\\A\\THREE.ZIP\r\n");
  fs::create_directory(dir.file("DIR.LOG"));
  for (const std::string& bad : {std::string("TWO.LOG"), std::string("DIR.LOG"), null_device()}) {
    const RunResult r = tx_clean({"ONE.LOG", bad, "THREE.LOG"}, dir.path());
    EXPECT_EQ(r.exit_code, 1) << bad;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kCleanBanner + "Stripping paths from ONE.LOG\r\nStripping paths from " + bad +
                         "Could not open " + bad + "\r\n");
    EXPECT_EQ(read_file(dir.file("ONE.LOG")), kHead + "ONE.ZIP\r\n");
    EXPECT_EQ(read_file(dir.file("THREE.LOG")), kHead + "C:\\A\\THREE.ZIP\r\n");
  }
}

// Arguments are names as typed: no program of the system expands wildcards.
TEST(TxClean, AWildcardIsAName) {
  TempDir dir;
  const std::string log = kHead + "C:\\A\\ONE.ZIP\r\n";
  write_file(dir.file("ONE.LOG"), log);
  const RunResult r = tx_clean({"*.LOG"}, dir.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, kCleanBanner + "Stripping paths from *.LOGCould not open *.LOG\r\n");
  EXPECT_EQ(read_file(dir.file("ONE.LOG")), log);
}

TEST(TxClean, CouldNotWriteToTmpLog) {
  TempDir dir;
  const std::string log = kHead + "C:\\A\\ONE.ZIP\r\n";
  write_file(dir.file("ONE.LOG"), log);
  // A directory of that name, with something in it, cannot be replaced.
  fs::create_directory(dir.file("TMP.LOG"));
  write_file(dir.file("TMP.LOG") + "/keep", "x");
  const RunResult r = tx_clean({"ONE.LOG"}, dir.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, kCleanBanner + "Stripping paths from ONE.LOGCould not write to TMP.LOG\r\n");
  EXPECT_EQ(read_file(dir.file("ONE.LOG")), log);
  EXPECT_EQ(read_file(dir.file("TMP.LOG") + "/keep"), "x");
}

TEST(TxClean, AnOldTmpLogIsReplaced) {
  TempDir dir;
  write_file(dir.file("ONE.LOG"), kHead + "C:\\A\\ONE.ZIP\r\n");
  write_file(dir.file("TMP.LOG"), "stale");
  EXPECT_EQ(tx_clean({"ONE.LOG"}, dir.path()).exit_code, 0);
  EXPECT_EQ(read_file(dir.file("ONE.LOG")), kHead + "ONE.ZIP\r\n");
  EXPECT_FALSE(file_exists(dir.file("TMP.LOG")));
}

TEST(TxClean, ALinkNamedTmpLogIsNeverFollowed) {
  SKIP_UNLESS_POSIX("symbolic links");
  TempDir dir;
  write_file(dir.file("ONE.LOG"), kHead + "C:\\A\\ONE.ZIP\r\n");
  write_file(dir.file("PRECIOUS"), "keep me");
  fs::create_symlink("PRECIOUS", dir.file("TMP.LOG"));
  EXPECT_EQ(tx_clean({"ONE.LOG"}, dir.path()).exit_code, 0);
  EXPECT_EQ(read_file(dir.file("PRECIOUS")), "keep me");
  EXPECT_EQ(read_file(dir.file("ONE.LOG")), kHead + "ONE.ZIP\r\n");
  EXPECT_FALSE(file_exists(dir.file("TMP.LOG")));
}

TEST(TxClean, ALogNamedTmpLog) {
  TempDir dir;
  write_file(dir.file("TMP.LOG"), kHead + "C:\\A\\ONE.ZIP\r\n" + kHead + "C:TWO.ZIP\r\n");
  const RunResult r = tx_clean({"TMP.LOG"}, dir.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(dir.file("TMP.LOG")), kHead + "ONE.ZIP\r\n" + kHead + "TWO.ZIP\r\n");
  // Nothing else is left in the directory.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u);
}

// A log named TMP.LOG gets a copy of a name of its own beside it; making one
// removes those that runs killed part-way left, and only those: a file that
// bears the copies' mark, or one that holds nothing but the start of the log
// as it ends up (a copy made where no mark can be kept).
TEST(TxClean, CopiesLeftByKilledRunsAreRemoved) {
  TempDir dir;
  write_file(dir.file("TMP.LOG"), kHead + "C:\\A\\ONE.ZIP\r\n" + kHead + "C:\\B\\TWO.ZIP\r\n");
  const std::string cleaned = kHead + "ONE.ZIP\r\n" + kHead + "TWO.ZIP\r\n";
  const std::pair<const char*, std::string> left[] = {
      {"TXC0A1B2.TMP", ""}, {"TXCFFFFF.TMP", cleaned.substr(0, 30)}, {"TXC00000.TMP", cleaned}};
  const char* others[] = {"TXC0A1B2.TMP.OLD", "TXCZZZZZ.TMP", "TXC0A1B.TMP", "TXV0A1B2.TMP",
                          "TXC0A1B3.TMP"};
  for (const auto& [name, bytes] : left) write_file(dir.file(name), bytes);
  for (const char* name : others) write_file(dir.file(name), "someone else's");
  write_file(dir.file("TXC0A1B4.TMP"), "a killed run's, marked");
  const bool marked = mark_as_temp(dir.file("TXC0A1B4.TMP"));
  write_file(dir.file("TXC12345.TMP"), "a run still going");
  if (marked) mark_as_temp(dir.file("TXC12345.TMP"));  // as a living run's copy is
  const FileInUse going(dir.file("TXC12345.TMP"));
  ASSERT_TRUE(going.held());

  EXPECT_EQ(tx_clean({"TMP.LOG"}, dir.path()).exit_code, 0);
  EXPECT_EQ(read_file(dir.file("TMP.LOG")), cleaned);
  for (const auto& [name, bytes] : left) EXPECT_FALSE(file_exists(dir.file(name))) << name;
  for (const char* name : others) EXPECT_EQ(read_file(dir.file(name)), "someone else's") << name;
  EXPECT_EQ(file_exists(dir.file("TXC0A1B4.TMP")), !marked);
  EXPECT_EQ(read_file(dir.file("TXC12345.TMP")), "a run still going");
}

// A copy a killed run left beside a log (where runs put it for a log on
// another file system) is removed by the next run over that log, also by one
// that uses TMP.LOG or finds nothing to change; a file of the same kind of
// name that is no copy of the log stays.
TEST(TxClean, CopiesLeftBesideALogAreRemovedByTheNextRun) {
  const struct {
    const char* what;
    std::string log;
  } cases[] = {{"a log to rewrite", kHead + "C:\\A\\ONE.ZIP\r\n"},
               {"a log already clean", kHead + "ONE.ZIP\r\n"}};
  for (const auto& c : cases) {
    TempDir dir;
    fs::create_directory(dir.file("logs"));
    write_file(dir.file("logs/UP.LOG"), c.log);
    write_file(dir.file("logs/TXC0A1B2.TMP"), kHead + "ONE");
    write_file(dir.file("TXC0C3D4.TMP"), kHead);
    write_file(dir.file("logs/TXC0A1B5.TMP"), kHead + "OTHER.ZIP\r\n");
    EXPECT_EQ(tx_clean({dir.file("logs/UP.LOG")}, dir.path()).exit_code, 0) << c.what;
    EXPECT_EQ(read_file(dir.file("logs/UP.LOG")), kHead + "ONE.ZIP\r\n") << c.what;
    EXPECT_FALSE(file_exists(dir.file("logs/TXC0A1B2.TMP"))) << c.what;
    EXPECT_FALSE(file_exists(dir.file("TXC0C3D4.TMP"))) << c.what;
    EXPECT_EQ(read_file(dir.file("logs/TXC0A1B5.TMP")), kHead + "OTHER.ZIP\r\n") << c.what;
  }
}

// A log that bears the name of a copy is a log: rewritten, or left as it is,
// by whatever name the run was given it, never taken for a killed run's
// copy. Nor does a log keep the copies' mark once it is in place.
TEST(TxClean, ALogNamedLikeACopyIsALog) {
  const std::string dirty = kHead + "C:\\A\\ONE.ZIP - Al\r\n";
  const std::string clean = kHead + "ONE.ZIP - Al\r\n";
  const struct {
    const char* what;
    std::string log;   // the log's own name, in the run's directory
    std::string link;  // a link to it, given instead, or none
    std::vector<std::string> args;
    bool marked;  // the log bears the copies' mark (a copy of a leftover, say)
    std::string before;
  } cases[] = {
      {"a log to strip", "TXC0000D.TMP", "", {"TXC0000D.TMP"}, false, dirty},
      {"a log already clean", "TXC0000D.TMP", "", {"TXC0000D.TMP"}, false, clean},
      {"through another directory", "logs/TXC00010.TMP", "", {"logs/TXC00010.TMP"}, false, dirty},
      {"through ./", "TXC00012.TMP", "", {"./TXC00012.TMP"}, false, dirty},
      {"through ../", "TXC00013.TMP", "", {"../run/TXC00013.TMP"}, false, dirty},
      {"through a link", "TXC00011.TMP", "UP.LOG", {"UP.LOG"}, false, dirty},
      {"the second log of a run", "TXC0000E.TMP", "", {"A.LOG", "TXC0000E.TMP"}, false, dirty},
      {"a log that bears the mark", "TXC0000F.TMP", "", {"TXC0000F.TMP"}, true, dirty},
      {"a clean log that bears the mark", "TXC0000F.TMP", "", {"TXC0000F.TMP"}, true, clean},
  };
  for (const auto& c : cases) {
    if (!c.link.empty() && !is_posix()) continue;  // symbolic links need privileges on Windows
    TempDir dir;
    fs::create_directories(dir.file("run/logs"));
    const std::string run = dir.file("run");
    write_file(dir.file("run/" + c.log), c.before);
    write_file(dir.file("run/A.LOG"), dirty);
    if (!c.link.empty()) fs::create_symlink(c.log, dir.file("run/" + c.link));
    if (c.marked && !mark_as_temp(dir.file("run/" + c.log))) continue;  // no marks kept here
    const RunResult r = tx_clean(c.args, run);
    EXPECT_EQ(r.exit_code, 0) << c.what << ": " << r.out << r.err;
    ASSERT_TRUE(file_exists(dir.file("run/" + c.log))) << c.what;
    EXPECT_EQ(read_file(dir.file("run/" + c.log)), clean) << c.what;
    // A rewritten log is the copy, which puts off its mark on the way.
    EXPECT_EQ(has_temp_mark(dir.file("run/" + c.log)), c.marked && c.before == clean) << c.what;
    if (c.args.size() == 2) {
      EXPECT_EQ(read_file(dir.file("run/A.LOG")), clean) << c.what;
    }
  }
}

fs::perms mode_of(const std::string& path) { return fs::status(path).permissions(); }

TEST(TxClean, KeepsPermissionsAndLinks) {
  SKIP_UNLESS_POSIX("permission bits and symbolic links");
  TempDir dir;
  fs::create_directory(dir.file("logs"));
  write_file(dir.file("logs/REAL.LOG"), kHead + "C:\\A\\ONE.ZIP\r\n");
  fs::permissions(dir.file("logs/REAL.LOG"), fs::perms(0640));
  fs::create_symlink("logs/REAL.LOG", dir.file("LINK.LOG"));
  EXPECT_EQ(tx_clean({"LINK.LOG"}, dir.path()).exit_code, 0);
  EXPECT_TRUE(fs::is_symlink(dir.file("LINK.LOG"))) << "the link is kept";
  EXPECT_EQ(mode_of(dir.file("logs/REAL.LOG")), fs::perms(0640));
  EXPECT_EQ(read_file(dir.file("logs/REAL.LOG")), kHead + "ONE.ZIP\r\n");
}

// A log nobody may write to (read-only on Windows) is rewritten all the same,
// as the directory allows, and stays read-only.
TEST(TxClean, AReadOnlyLogStaysReadOnly) {
  TempDir dir;
  write_file(dir.file("UP.LOG"), kHead + "C:\\A\\ONE.ZIP\r\n");
  const auto read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(dir.file("UP.LOG"), read_only);
  EXPECT_EQ(tx_clean({"UP.LOG"}, dir.path()).exit_code, 0);
  EXPECT_EQ(read_file(dir.file("UP.LOG")), kHead + "ONE.ZIP\r\n");
  EXPECT_EQ(mode_of(dir.file("UP.LOG")) & fs::perms::owner_write, fs::perms::none);
  EXPECT_FALSE(file_exists(dir.file("TMP.LOG")));
}

// A read-only log of the user's own, rewritten by that user (not root, who
// may change any file's attributes): it bears no temporary file's mark
// afterwards, which a later run over another log beside it would take for a
// killed run's copy.
TEST(TxClean, AReadOnlyLogOfTheUsersOwnBearsNoMark) {
  std::string why;
  const std::vector<std::string> user = as_another_user(why);
  if (!why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  write_file(dir.file("probe"), "");
  if (!mark_as_temp(dir.file("probe"))) GTEST_SKIP() << "this file system keeps no user attributes";
  fs::remove(dir.file("probe"));
  const std::string dirty = kHead + "C:\\A\\ONE.ZIP\r\n";
  // The other log holds other lines: TXC0000D.TMP is no copy of its start.
  write_file(dir.file("TXC0000D.TMP"), dirty);
  write_file(dir.file("UP.LOG"), kHead + "C:\\A\\TWO.ZIP\r\n");
  for (const char* name : {"TXC0000D.TMP", "UP.LOG"})
    ASSERT_TRUE(set_owner(dir.file(name), 65534, 65534));
  for (const fs::perms mode : {fs::perms(0444), fs::perms(0400)}) {
    fs::permissions(dir.file("TXC0000D.TMP"), mode);
    const RunResult r = run_wrapped(user, TX_CLEAN_PROGRAM, {"TXC0000D.TMP"}, dir.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(has_temp_mark(dir.file("TXC0000D.TMP")));
    EXPECT_EQ(mode_of(dir.file("TXC0000D.TMP")), mode);
    EXPECT_EQ(run_wrapped(user, TX_CLEAN_PROGRAM, {"UP.LOG"}, dir.path()).exit_code, 0);
    ASSERT_TRUE(file_exists(dir.file("TXC0000D.TMP")));
    EXPECT_EQ(read_file(dir.file("TXC0000D.TMP")), kHead + "ONE.ZIP\r\n");
    fs::permissions(dir.file("TXC0000D.TMP"), fs::perms(0644));
    write_file(dir.file("TXC0000D.TMP"), dirty);
  }
}

TEST(TxClean, KeepsTheAccessRightsOfALog) {
  TempDir dir;
  write_file(dir.file("UP.LOG"), kHead + "C:\\A\\ONE.ZIP\r\n");
  write_file(dir.file("NEW.TXT"), "");
  if (!set_access_rights(dir.file("UP.LOG"), "D:P(A;;FA;;;SY)(A;;FA;;;OW)(A;;FRFW;;;WD)"))
    GTEST_SKIP() << "needs Windows' security descriptors; on POSIX the access control list test "
                    "of TxCleanBeside covers it";
  const std::string rights = access_rights(dir.file("UP.LOG"));
  ASSERT_NE(rights, access_rights(dir.file("NEW.TXT"))) << "a new file would look the same";
  EXPECT_EQ(tx_clean({"UP.LOG"}, dir.path()).exit_code, 0);
  EXPECT_EQ(read_file(dir.file("UP.LOG")), kHead + "ONE.ZIP\r\n");
  EXPECT_EQ(access_rights(dir.file("UP.LOG")), rights);
}

TEST(TxClean, KeepsTheOwnerWhenRunAsRoot) {
  SKIP_UNLESS_POSIX("owners and groups");
  if (!running_as_root()) GTEST_SKIP() << "only root can give the copy another owner";
  TempDir dir;
  write_file(dir.file("UP.LOG"), kHead + "C:\\A\\ONE.ZIP\r\n");
  ASSERT_TRUE(set_owner(dir.file("UP.LOG"), 65534, 65534));
  fs::permissions(dir.file("UP.LOG"), fs::perms(02660));
  EXPECT_EQ(tx_clean({"UP.LOG"}, dir.path()).exit_code, 0);
  unsigned owner = 0, group = 0;
  ASSERT_TRUE(owner_of(dir.file("UP.LOG"), owner, group));
  EXPECT_EQ(owner, 65534u);
  EXPECT_EQ(group, 65534u);
  EXPECT_EQ(mode_of(dir.file("UP.LOG")), fs::perms(02660));
  EXPECT_EQ(read_file(dir.file("UP.LOG")), kHead + "ONE.ZIP\r\n");
}

// A log in another directory of the same file system goes through TMP.LOG
// in the current directory, which is gone afterwards.
TEST(TxClean, ALogInAnotherDirectory) {
  TempDir dir;
  fs::create_directory(dir.file("logs"));
  fs::create_directory(dir.file("work"));
  write_file(dir.file("logs/UP.LOG"), kHead + "C:\\A\\ONE.ZIP\r\n");
  EXPECT_EQ(tx_clean({"../logs/UP.LOG"}, dir.file("work")).exit_code, 0);
  EXPECT_EQ(read_file(dir.file("logs/UP.LOG")), kHead + "ONE.ZIP\r\n");
  EXPECT_FALSE(file_exists(dir.file("work/TMP.LOG")));
}

// On Windows a log that another program holds open without letting it be
// replaced stays as it was, and the error number is Windows' own.
TEST(TxClean, ALogHeldOpenByAnotherProgram) {
  if (is_posix()) GTEST_SKIP() << "needs Windows' sharing rules, which POSIX does not have";
  TempDir dir;
  const std::string log = kHead + "C:\\A\\ONE.ZIP\r\n";
  write_file(dir.file("UP.LOG"), log);
  const HeldOpen door(dir.file("UP.LOG"));
  const RunResult r = tx_clean({"UP.LOG"}, dir.path());
  // ERROR_SHARING_VIOLATION or ERROR_ACCESS_DENIED, at the replace.
  EXPECT_TRUE(r.out == "Runtime error 032 at 0003:0004.\r\n" ||
              r.out == "Runtime error 005 at 0003:0004.\r\n")
      << r.out;
  EXPECT_TRUE(r.exit_code == 32 || r.exit_code == 5) << r.exit_code;
  EXPECT_EQ(read_file(dir.file("UP.LOG")), log);
  EXPECT_FALSE(file_exists(dir.file("TMP.LOG"))) << "the copy is removed";
}

TEST(TxCleanFaults, ALogOnAnotherFileSystem) {
  TempDir dir;
  Tmpfs other(dir.file("other"), "4m");
  SKIP_UNLESS_MOUNTED(other);
  const std::string log = kHead + "C:\\A\\ONE.ZIP\r\n" + kHead + "D:\\B\\TWO.ZIP - Al\r\n";
  write_file(dir.file("other/UP.LOG"), log);
  fs::permissions(dir.file("other/UP.LOG"), fs::perms(0604));
  const RunResult r = tx_clean({dir.file("other/UP.LOG")}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(read_file(dir.file("other/UP.LOG")),
            kHead + "ONE.ZIP\r\n" + kHead + "TWO.ZIP - Al\r\n");
  EXPECT_EQ(mode_of(dir.file("other/UP.LOG")), fs::perms(0604));
  EXPECT_FALSE(file_exists(dir.file("TMP.LOG")));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.file("other"))) ++entries;
  EXPECT_EQ(entries, 1u) << "no temporary file is left beside the log";
}

std::string lines_with_paths(std::size_t count, std::string* stripped) {
  std::string log;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name =
        "FILE" + std::to_string(i) + ".ZIP - User Number " + std::to_string(i % 97);
    log += kHead + "C:\\BBS\\FILES\\UPLOAD\\" + name + "\r\n";
    if (stripped) *stripped += kHead + name + "\r\n";
  }
  return log;
}

TEST(TxCleanFaults, AFullDiskLeavesTheLogAsItWas) {
  TempDir dir;
  Tmpfs small(dir.file("small"), "256k");
  SKIP_UNLESS_MOUNTED(small);
  const std::string log = lines_with_paths(2500, nullptr);  // about 150 KiB
  write_file(dir.file("small/UP.LOG"), log);
  write_file(dir.file("small/FILLER"), std::string(60 * 1024, 'f'));
  const RunResult r = tx_clean({"UP.LOG"}, dir.file("small"));
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.out, "Runtime error 101 at 0003:0001.\r\n");
  EXPECT_EQ(read_file(dir.file("small/UP.LOG")), log);
  EXPECT_FALSE(file_exists(dir.file("small/TMP.LOG"))) << "the half copy is removed";
}

// Failures injected into single system calls with Debian's fiu-utils.
TEST(TxCleanFaults, InjectedFailuresLeaveTheLogAsItWas) {
  SKIP_UNLESS_FIU_ACTS_ON(TX_CLEAN_PROGRAM);
  const struct {
    const char* point;
    int error;
    std::string report;
  } cases[] = {
      {"posix/io/sync/fsync", 5, "Runtime error 005 at 0003:0002.\r\n"},
      {"posix/io/dir/rename", 5, "Runtime error 005 at 0003:0004.\r\n"},
      {"posix/io/dir/rename", 18, "Runtime error 018 at 0003:0004.\r\n"},
      {"posix/io/rw/pread", 5, "Runtime error 005 at 0001:0001.\r\n"},
      // Every write fails, the report's own on standard output too.
      {"posix/io/rw/write", 28, ""},
      {"posix/io/rw/write", 5, ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string log = lines_with_paths(100, nullptr);
    write_file(dir.file("UP.LOG"), log);
    const RunResult r = run_wrapped(
        {"/usr/bin/fiu-run", "-x", "-c",
         std::string("enable name=") + c.point + ",failinfo=" + std::to_string(c.error)},
        TX_CLEAN_PROGRAM, {"UP.LOG"}, dir.path());
    EXPECT_EQ(r.exit_code, c.error == 28 ? 101 : c.error) << c.point;
    EXPECT_EQ(r.out, c.report) << c.point;
    EXPECT_EQ(read_file(dir.file("UP.LOG")), log) << c.point;
    EXPECT_FALSE(file_exists(dir.file("TMP.LOG"))) << c.point;
  }
}

// A kill -9 at any moment leaves the log whole: old or stripped, never a mix.
TEST(TxCleanFaults, KilledPartWayThrough) {
  // About 120 MiB; a sanitized build is slow enough to be caught part-way
  // through a tenth of that.
  std::string stripped;
  const std::string log = lines_with_paths(programs_sanitized() ? 200'000 : 2'000'000, &stripped);
  for (int delay_ms : {1, 20, 80, 200, 400}) {
    TempDir dir;
    write_file(dir.file("UP.LOG"), log);
    const int pid = spawn_program(TX_CLEAN_PROGRAM, {"UP.LOG"}, dir.path());
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    kill_program(pid);
    wait_program(pid);
    const std::string now = read_file(dir.file("UP.LOG"));
    EXPECT_TRUE(now == log || now == stripped)
        << "after " << delay_ms << " ms the log has " << now.size() << " bytes";
    // The next run finishes the job, whatever the killed one left.
    EXPECT_EQ(tx_clean({"UP.LOG"}, dir.path()).exit_code, 0);
    EXPECT_TRUE(read_file(dir.file("UP.LOG")) == stripped);
    EXPECT_FALSE(file_exists(dir.file("TMP.LOG")));
  }
}

// The door appends lines while the rewrite runs; none of them is lost: not
// those that come while the log is read, nor one that comes after the copy
// is complete, while it is flushed to disk.
TEST(TxCleanFaults, LinesAppendedDuringTheRewriteAreKept) {
  std::string stripped;
  const std::string log = lines_with_paths(2'000'000, &stripped);
  TempDir dir;
  write_file(dir.file("UP.LOG"), log);
  std::string appended_stripped;
  int during_copy = 0;
  bool after_copy = false;
  auto append = [&](int n) {
    const std::string name = "APPENDED" + std::to_string(n) + ".ZIP - Al";
    const std::string line = kHead + "C:\\DOOR\\" + name + "\r\n";
    append_file(dir.file("UP.LOG"), line);
    appended_stripped += kHead + name + "\r\n";
  };
  const int pid = spawn_program(TX_CLEAN_PROGRAM, {"UP.LOG"}, dir.path());
  for (int i = 0; i < 20000 && !after_copy; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::error_code ec;
    const auto size = static_cast<std::size_t>(fs::file_size(dir.file("TMP.LOG"), ec));
    if (ec) continue;
    if (during_copy < 2 && size < stripped.size() / 2) {
      append(during_copy++);
    } else if (during_copy == 2 && size == stripped.size() + appended_stripped.size()) {
      append(2);  // the copy is complete; now it is being flushed
      after_copy = true;
    }
  }
  const RunResult r = wait_program(pid);
  EXPECT_EQ(r.exit_code, 0);
  if (during_copy < 2 || !after_copy)
    GTEST_SKIP() << "the rewrite ran too fast to append lines at the moments wanted";
  const std::string now = read_file(dir.file("UP.LOG"));
  EXPECT_EQ(now.size(), stripped.size() + appended_stripped.size());
  EXPECT_TRUE(now == stripped + appended_stripped);
}

TEST(TxCleanConsole, CountsAtColumn60) {
  SKIP_UNLESS_POSIX("a pseudo-terminal");
  TempDir dir;
  write_file(dir.file("UP.LOG"), lines_with_paths(250, nullptr));
  const PtyResult wide = run_in_pty(TX_CLEAN_PROGRAM, {"UP.LOG"}, dir.path(), 80);
  EXPECT_EQ(wide.exit_code, 0);
  EXPECT_EQ(wide.out, "");
  EXPECT_EQ(wide.console, kCleanBanner + "Stripping paths from UP.LOG\x1b[60G100\x1b[60G200\r\n");
  const PtyResult narrow = run_in_pty(TX_CLEAN_PROGRAM, {"UP.LOG"}, dir.path(), 59);
  EXPECT_EQ(narrow.exit_code, 0);
  EXPECT_EQ(narrow.console, kCleanBanner + "Stripping paths from UP.LOG100200\r\n");
}

}  // namespace
}  // namespace txtest
