// Real faults while TX_VIEW runs: a full disk, a failing read, a log the
// user may not read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fault_injection.h"
#include "files.h"
#include "posix_machinery.h"
#include "probes.h"
#include "process.h"
#include "temp_dir.h"

namespace txtest {
namespace {

const std::string kLog = "01-Jan-93 12:00 C:\\A\\B.ZIP - Al\r\n";

TEST(TxViewFaults, AFullDiskWhileTheReportsAreWritten) {
  TempDir dir;
  const std::string txt = dir.file("txt");
  Tmpfs small(txt, "16k");
  SKIP_UNLESS_MOUNTED(small);
  write_file(dir.file("LOG"), kLog);
  // The whole pages, made where there is room.
  std::filesystem::create_directory(dir.file("roomy"));
  ASSERT_EQ(
      run_program(TX_VIEW_PROGRAM, {dir.file("roomy"), "LOG", "LOG", "Al"}, dir.path()).exit_code,
      0);
  // The last caller's pages (second names of a file kept beside them, so
  // that replacing them frees no room), then the disk filled, so that the
  // first block of the report finds no room.
  write_file(txt + "/LAST_PAGE", "THE LAST CALLER'S PAGE\r\n");
  for (const char* report : {"TX_VIEW.ASC", "TX_VIEW.ANS"})
    std::filesystem::create_hard_link(txt + "/LAST_PAGE", txt + "/" + report);
  std::system(("dd if=/dev/zero of=" + txt + "/FILLER bs=4k count=100 2>/dev/null").c_str());
  const RunResult r = run_program(TX_VIEW_PROGRAM, {txt, "LOG", "LOG", "Al"}, dir.path());
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.out, "Runtime error 101 at 0002:0001.\r\n");
  // The new reports stand in the old ones' place, cut short: no caller is
  // shown the last caller's page.
  for (const char* report : {"TX_VIEW.ASC", "TX_VIEW.ANS"}) {
    const std::string now = read_file(txt + "/" + report);
    const std::string whole = read_file(dir.file("roomy") + "/" + report);
    EXPECT_LT(now.size(), whole.size()) << report;
    EXPECT_EQ(whole.compare(0, now.size(), now), 0) << report << " is no start of the page";
  }
}

TEST(TxViewFaults, AnInjectedReadError) {
  SKIP_UNLESS_FIU_ACTS_ON(TX_VIEW_PROGRAM);
  TempDir dir;
  write_file(dir.file("LOG"), kLog);
  // A log on disk is mapped, not read, where the system can map it: here it
  // cannot (ENODEV, as on a file system without mappings), and the read that
  // TX_VIEW falls back on fails.
  for (int error : {5, 74}) {
    const RunResult r = run_wrapped(fiu_no_mapping(error), TX_VIEW_PROGRAM,
                                    {dir.path(), "LOG", "LOG", "Al"}, dir.path());
    EXPECT_EQ(r.exit_code, error);
    char report[64];
    std::snprintf(report, sizeof report, "Runtime error %03d at 0001:0001.\r\n", error);
    EXPECT_EQ(r.out, report);
  }
}

TEST(TxViewFaults, ALogTheSystemWillNotMapIsRead) {
  SKIP_UNLESS_FIU_ACTS_ON(TX_VIEW_PROGRAM);
  TempDir dir;
  write_file(dir.file("LOG"), kLog + "01-Jan-93 12:01 C:\\A\\C.ZIP - Bo\r\n" + kLog);
  const RunResult mapped =
      run_program(TX_VIEW_PROGRAM, {dir.path(), "LOG", "LOG", "Al"}, dir.path());
  ASSERT_EQ(mapped.exit_code, 0);
  const std::string asc = read_file(dir.file("TX_VIEW.ASC"));
  const std::string ans = read_file(dir.file("TX_VIEW.ANS"));
  const RunResult read =
      run_wrapped(fiu_no_mapping(), TX_VIEW_PROGRAM, {dir.path(), "LOG", "LOG", "Al"}, dir.path());
  EXPECT_EQ(read.exit_code, 0);
  EXPECT_EQ(read_file(dir.file("TX_VIEW.ASC")), asc);
  EXPECT_EQ(read_file(dir.file("TX_VIEW.ANS")), ans);
  EXPECT_NE(asc.find("Number of uploaded files: 2"), std::string::npos);
}

TEST(TxViewFaults, ALogTheUserMayNotRead) {
  SKIP_UNLESS_POSIX("permission bits and setpriv");
  if (!running_as_root()) GTEST_SKIP() << "needs root to run the program as another user";
  if (!have_command("setpriv")) GTEST_SKIP() << "setpriv is missing";
  TempDir dir;
  namespace fs = std::filesystem;
  fs::permissions(dir.path(), fs::perms::all);
  write_file(dir.file("UP.LOG"), kLog);
  write_file(dir.file("DOWN.LOG"), kLog);
  fs::permissions(dir.file("UP.LOG"), fs::perms(0644));
  fs::permissions(dir.file("DOWN.LOG"), fs::perms(0600));  // root's alone
  const RunResult r =
      run_wrapped({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"},
                  TX_VIEW_PROGRAM, {dir.path(), "UP.LOG", "DOWN.LOG", "Al"}, dir.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Scanning DOWN.LOGCould not open DOWN.LOG\r\n"), std::string::npos);
}

}  // namespace
}  // namespace txtest
