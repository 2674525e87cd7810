// Real faults while TX_VIEW runs: a full disk, a failing read, a log the
// user may not read.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "process.h"

namespace txtest {
namespace {

const std::string kLog = "01-Jan-93 12:00 C:\\A\\B.ZIP - Al\r\n";

TEST(TxViewFaults, AFullDiskWhileTheReportsAreWritten) {
  if (!running_as_root()) GTEST_SKIP() << "needs root to mount a small tmpfs; not running as root";
  TempDir dir;
  const std::string txt = dir.file("txt");
  mkdir(txt.c_str(), 0755);
  if (mount("tmpfs", txt.c_str(), "tmpfs", 0, "size=16k") != 0)
    GTEST_SKIP() << "mounting a tmpfs failed here";
  // Fill it, so that the first block of the report finds no room.
  std::system(("dd if=/dev/zero of=" + txt + "/FILLER bs=4k count=100 2>/dev/null").c_str());
  write_file(dir.file("LOG"), kLog);
  const RunResult r = run_program(TX_VIEW_PROGRAM, {txt, "LOG", "LOG", "Al"}, dir.path());
  umount2(txt.c_str(), MNT_DETACH);
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.out, "Runtime error 101 at 0002:0001.\r\n");
}

TEST(TxViewFaults, TheFullDevice) {
  TempDir dir;
  write_file(dir.file("LOG"), kLog);
  ASSERT_EQ(symlink("/dev/full", dir.file("TX_VIEW.ANS").c_str()), 0);
  const RunResult r = run_program(TX_VIEW_PROGRAM, {dir.path(), "LOG", "LOG", "Al"}, dir.path());
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.out, "Runtime error 101 at 0002:0002.\r\n");
}

TEST(TxViewFaults, AnInjectedReadError) {
  if (!have_command("fiu-run"))
    GTEST_SKIP() << "fiu-run (Debian package fiu-utils) is not installed";
  if (programs_sanitized())
    GTEST_SKIP() << "fiu's preloaded library cannot run beside the sanitizer runtime";
  TempDir dir;
  write_file(dir.file("LOG"), kLog);
  for (int error : {5, 74}) {
    const RunResult r =
        run_program("/usr/bin/fiu-run",
                    {"-x", "-c", "enable name=posix/io/rw/read,failinfo=" + std::to_string(error),
                     TX_VIEW_PROGRAM, dir.path(), "LOG", "LOG", "Al"},
                    dir.path());
    EXPECT_EQ(r.exit_code, error);
    char report[64];
    std::snprintf(report, sizeof report, "Runtime error %03d at 0001:0001.\r\n", error);
    EXPECT_EQ(r.out, report);
  }
}

TEST(TxViewFaults, ALogTheUserMayNotRead) {
  if (!running_as_root()) GTEST_SKIP() << "needs root to run the program as another user";
  if (!have_command("setpriv")) GTEST_SKIP() << "setpriv is missing";
  TempDir dir;
  chmod(dir.path().c_str(), 0777);
  write_file(dir.file("UP.LOG"), kLog);
  write_file(dir.file("DOWN.LOG"), kLog);
  chmod(dir.file("UP.LOG").c_str(), 0644);
  chmod(dir.file("DOWN.LOG").c_str(), 0600);  // root's alone
  const RunResult r = run_program("/usr/bin/setpriv",
                                  {"--reuid=65534", "--regid=65534", "--clear-groups",
                                   TX_VIEW_PROGRAM, dir.path(), "UP.LOG", "DOWN.LOG", "Al"},
                                  dir.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Scanning DOWN.LOGCould not open DOWN.LOG\r\n"), std::string::npos);
}

}  // namespace
}  // namespace txtest
