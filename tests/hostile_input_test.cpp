// Hostile input end to end: whatever a log or a command line holds, TX_VIEW
// gives the right report or the documented message and exit code.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "log_fixtures.h"
#include "posix_machinery.h"
#include "probes.h"
#include "process.h"
#include "report_bytes.h"
#include "temp_dir.h"

namespace txtest {
namespace {

// (A log that is a directory: TxView.ALogThatIsADirectoryCannotBeOpened.)
struct Case {
  const char* what;
  std::string log;                // upload and download log alike
  std::vector<std::string> name;  // the name arguments
  std::string username;           // the name as the report shows it
  std::vector<Row> rows;          // in each table
};

std::vector<Case> cases() {
  const std::string x100m(100 << 20, 'x');
  const std::string name300(300, 'N');
  return {
      {"NUL bytes",
       kHead + std::string("C:\\A\\F\0LE.ZIP - Al\r\n", 20),
       {"Al"},
       "Al",
       {{"01-Jan-93", "12:00", std::string("F\0LE.ZIP    ", 12)}}},
      {"bytes 0x80 to 0xFF",
       kHead + "C:\\\x80\\\xE9T\xC9.ZIP - \x8Fke\r\n",
       {"\x8Fke"},
       "\x8Fke",
       {{"01-Jan-93", "12:00", "\xE9T\xC9.ZIP     "}}},
      {"escape sequences and Ctrl-A in a line",
       kHead + "\x1b[5mX.ZIP\x01 - Al\x1b[0m\r\n",
       {"Al"},
       "Al",
       {{"01-Jan-93", "12:00", "\x1b[5mX.ZIP\x01  "}}},
      {"escape and Ctrl-A in the name split it",
       kHead + "A.ZIP - Al Vorquist\r\n",
       {"Al\x1b"
        "Vorquist\x01"},
       "Al Vorquist",
       {{"01-Jan-93", "12:00", "A.ZIP       "}}},
      {"a 100 MiB line without a line end",
       kHead + "C:\\A\\B.ZIP - Al " + x100m,
       {"Al"},
       "Al",
       {{"01-Jan-93", "12:00", "B.ZIP       "}}},
      {"a single Ctrl-Z", "\x1a", {"Al"}, "Al", {}},
      {"a name of 300 bytes",
       kHead + "A.ZIP - " + name300 + "\r\n",
       {name300},
       name300.substr(0, 255),
       {}},
      {"high bytes in the date and time",
       "\xB0\xB1\xB2-\xDB\xDB-93 \xFE\xFE:\xFE\xFE \xDB.ZIP - Al\r\n",
       {"Al"},
       "Al",
       {{"\xB0\xB1\xB2-\xDB\xDB-93", "\xFE\xFE:\xFE\xFE", "\xDB.ZIP       "}}},
  };
}

TEST(HostileInput, EveryCaseGivesTheRightReport) {
  for (const Case& c : cases()) {
    TempDir dir;
    write_file(dir.file("LOG"), c.log);
    std::vector<std::string> args = {dir.path(), "LOG", "LOG"};
    args.insert(args.end(), c.name.begin(), c.name.end());
    const RunResult r = run_program(TX_VIEW_PROGRAM, args, dir.path());
    EXPECT_EQ(r.exit_code, 0) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    const Reports want = expected_reports(c.username, c.rows, c.rows, TX_CREDIT_TEXT);
    EXPECT_TRUE(read_file(dir.file("TX_VIEW.ASC")) == want.asc) << c.what;
    EXPECT_TRUE(read_file(dir.file("TX_VIEW.ANS")) == want.ans) << c.what;
  }
}

// Logs that are not files of their own: they read as empty logs.
TEST(HostileInput, TheNullDevice) {
  TempDir dir;
  const std::string null = null_device();
  const RunResult r = run_program(TX_VIEW_PROGRAM, {dir.path(), null, null, "Al"}, dir.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, kViewBanner + "Scanning " + null + "\r\nScanning " + null + "\r\n");
  const Reports want = expected_reports("Al", {}, {}, TX_CREDIT_TEXT);
  EXPECT_EQ(read_file(report_path(dir.path(), "TX_VIEW.ASC")), want.asc);
}

// A device that never ends (/dev/zero) is no file of its own either: it
// reads as an empty log, where reading it would run for ever.
TEST(HostileInput, ADeviceThatNeverEnds) {
  SKIP_UNLESS_POSIX("/dev/zero");
  if (!have_command("timeout")) GTEST_SKIP() << "timeout (coreutils) is not installed";
  TempDir dir;
  write_file(dir.file("DOWN.LOG"), kHead + "C:\\A\\B.ZIP - Al\r\n");
  const RunResult r = run_wrapped({"/usr/bin/timeout", "20"}, TX_VIEW_PROGRAM,
                                  {dir.path(), "/dev/zero", "DOWN.LOG", "Al"}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << "124: still reading /dev/zero after 20 s";
  EXPECT_EQ(r.err, kViewBanner + "Scanning /dev/zero\r\nScanning DOWN.LOG\r\n");
  const Reports want =
      expected_reports("Al", {}, {Row{"01-Jan-93", "12:00", "B.ZIP       "}}, TX_CREDIT_TEXT);
  EXPECT_EQ(read_file(report_path(dir.path(), "TX_VIEW.ASC")), want.asc);
  EXPECT_EQ(read_file(report_path(dir.path(), "TX_VIEW.ANS")), want.ans);
}

TEST(HostileInput, AFifoWithoutAWriter) {
  SKIP_UNLESS_POSIX("FIFOs");
  TempDir dir;
  ASSERT_TRUE(make_fifo(dir.file("LOG")));
  const RunResult r = run_program(TX_VIEW_PROGRAM, {dir.path(), "LOG", "LOG", "Al"}, dir.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, kViewBanner + "Scanning LOG\r\nScanning LOG\r\n");
  const Reports want = expected_reports("Al", {}, {}, TX_CREDIT_TEXT);
  EXPECT_EQ(read_file(dir.file("TX_VIEW.ASC")), want.asc);
}

TEST(HostileInput, ATextDirectoryPathOf3000Bytes) {
  TempDir dir;
  write_file(dir.file("LOG"), kHead + "A.ZIP - Al\r\n");
  std::string deep = dir.path();
  while (deep.size() < 3000) {
    deep += "/" + std::string(200, 'd');
    ASSERT_TRUE(std::filesystem::create_directory(deep));
  }
  const RunResult r = run_program(TX_VIEW_PROGRAM, {deep, "LOG", "LOG", "Al"}, dir.path());
  if (is_posix()) {
    EXPECT_EQ(r.exit_code, 0);
    const Row a{"01-Jan-93", "12:00", "A.ZIP       "};
    EXPECT_EQ(read_file(report_path(deep, "TX_VIEW.ASC")),
              expected_reports("Al", {a}, {a}, TX_CREDIT_TEXT).asc);
  } else {
    // Windows opens no path longer than its MAX_PATH of 260 characters: the
    // expected failure, with the whole path named.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err,
              kViewBanner + "Could not write to " + report_path(deep, "TX_VIEW.ASC") + "\r\n");
  }
  // Nothing was made at a cut-off place.
  EXPECT_FALSE(file_exists(deep.substr(0, 255) + "TX_VIEW.ASC"));
}

}  // namespace
}  // namespace txtest
