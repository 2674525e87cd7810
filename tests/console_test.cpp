// The console on a real pseudo-terminal: where text goes, the running counts
// and the cursor movement to column 60.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "fault_injection.h"
#include "files.h"
#include "log_fixtures.h"
#include "posix_machinery.h"
#include "probes.h"
#include "process.h"
#include "pty_runner.h"
#include "temp_dir.h"

namespace txtest {
namespace {

std::string lines(int n) {
  std::string log;
  for (int i = 1; i <= n; ++i)
    log += "01-Jan-93 12:00 C:\\F\\L" + std::to_string(i) + ".ZIP - Bob\r\n";
  return log;
}

class ViewConsole : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    write_file(dir.file("UP.LOG"), lines(250));
    write_file(dir.file("DOWN.LOG"), lines(99));
  }
  PtyResult run(unsigned short columns) {
    return run_in_pty(TX_VIEW_PROGRAM, {dir.path(), "UP.LOG", "DOWN.LOG", "Al"}, dir.path(),
                      columns);
  }
};

// The running counts stand at column 60 on a terminal at least that wide,
// and where the cursor stands on a narrower one.
TEST_F(ViewConsole, CountsAtColumn60WhereTheTerminalIsWideEnough) {
  SKIP_UNLESS_POSIX("a pseudo-terminal");
  const std::string at_column_60 = "Scanning UP.LOG\x1b[60G100\x1b[60G200\r\nScanning DOWN.LOG\r\n";
  const struct {
    unsigned short columns;
    std::string console;  // after the banner
  } cases[] = {
      {80, at_column_60},
      {60, at_column_60},  // exactly wide enough
      {40, "Scanning UP.LOG100200\r\nScanning DOWN.LOG\r\n"},
  };
  for (const auto& c : cases) {
    const PtyResult r = run(c.columns);
    EXPECT_EQ(r.exit_code, 0) << c.columns << " columns";
    EXPECT_EQ(r.out, "") << c.columns << " columns";
    EXPECT_EQ(r.console, kViewBanner + c.console) << c.columns << " columns";
  }
}

TEST_F(ViewConsole, NoCountsWhenStandardErrorIsNotATerminal) {
  const RunResult r =
      run_program(TX_VIEW_PROGRAM, {dir.path(), "UP.LOG", "DOWN.LOG", "Al"}, dir.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, kViewBanner + "Scanning UP.LOG\r\nScanning DOWN.LOG\r\n");
}

// Only the run-time error report ever reaches standard output: here of a
// read of the log that fails.
TEST_F(ViewConsole, OnlyTheRuntimeErrorReportGoesToStandardOutput) {
  SKIP_UNLESS_POSIX("a pseudo-terminal and fault injection (fiu)");
  SKIP_UNLESS_FIU_ACTS_ON(TX_VIEW_PROGRAM);
  const std::vector<std::string> words =
      fiu_no_mapping(5, {TX_VIEW_PROGRAM, dir.path(), "UP.LOG", "DOWN.LOG", "Al"});
  const PtyResult r = run_in_pty(words[0], {words.begin() + 1, words.end()}, dir.path(), 80);
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(r.out, "Runtime error 005 at 0001:0001.\r\n");
  EXPECT_EQ(r.console.substr(0, kViewBanner.size()), kViewBanner);
  EXPECT_EQ(r.console.find("Runtime error"), std::string::npos);
}

}  // namespace
}  // namespace txtest

namespace txtest {
namespace {

// A run blocked on a log that never ends (a FIFO whose writer stays silent)
// is ended with Ctrl-C typed at the terminal.
PtyResult break_a_scan(bool terminal_echoes) {
  TempDir dir;
  write_file(dir.file("DOWN.LOG"), "");
  const std::string fifo = dir.file("UP.LOG");
  if (!make_fifo(fifo)) throw std::runtime_error("mkfifo");
  // Open for reading and writing, which does not wait for a reader: keeps the
  // FIFO open and writes nothing.
  std::fstream writer(fifo, std::ios::in | std::ios::out);
  bool typed = false;
  PtyResult r = run_in_pty(TX_VIEW_PROGRAM, {dir.path(), "UP.LOG", "DOWN.LOG", "Al"}, dir.path(),
                           80, terminal_echoes, [&](const std::string& console, const auto& type) {
                             if (!typed && console.find("Scanning UP.LOG") != std::string::npos) {
                               typed = true;
                               type("\x03");
                             }
                           });
  return r;
}

TEST(KeyboardBreak, CtrlCEndsTheRunWith255) {
  SKIP_UNLESS_POSIX("a pseudo-terminal");
  const PtyResult r = break_a_scan(false);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.console.substr(r.console.size() - 4), "^C\r\n");
}

TEST(KeyboardBreak, ATerminalThatEchoesCtrlCGetsOnlyTheLineEnd) {
  SKIP_UNLESS_POSIX("a pseudo-terminal");
  const PtyResult r = break_a_scan(true);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out, "");
  // The terminal's own echo "^C" and the program's line end, and no "^C" of
  // the program's. The terminal sends the signal before it echoes, so on a
  // busy machine the program's line end may come first.
  const std::string end = r.console.substr(r.console.size() - 4);
  EXPECT_TRUE(end == "^C\r\n" || end == "\r\n^C") << end;
  EXPECT_EQ(r.console.find("^C"), r.console.rfind("^C")) << "^C shown more than once";
}

// True once process pid has path open for reading alone (Linux's /proc),
// within 20 s: the program has passed its start, where it sets up its
// signals. (A child that has not yet started the program holds the test's
// own descriptors, opened for reading and writing.)
bool has_open_for_reading(int pid, const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path want = fs::canonical(path);
  const std::string proc = "/proc/" + std::to_string(pid);
  for (int i = 0; i < 2000; ++i) {
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator(proc + "/fd", ec)) {
      std::error_code link_ec;
      if (fs::read_symlink(fd.path(), link_ec) != want) continue;
      std::ifstream info(proc + "/fdinfo/" + fd.path().filename().string());
      for (std::string word; info >> word;) {
        unsigned flags = 0;
        if (word == "flags:" && info >> std::oct >> flags && (flags & 3) == 0) return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// TX_VIEW, blocked on its upload log (a FIFO), gets signal sig, then the
// log's one line: the run must go on as if no signal had come, to a whole
// page. With ignored, sig is ignored by whoever starts the run.
void expect_no_stop(int sig, bool ignored) {
  TempDir dir;
  write_file(dir.file("DOWN.LOG"), "");
  const std::string fifo = dir.file("UP.LOG");
  ASSERT_TRUE(make_fifo(fifo));
  FifoWriter writer(fifo);
  const auto before = ignored ? std::signal(sig, SIG_IGN) : SIG_DFL;
  const int pid =
      spawn_program(TX_VIEW_PROGRAM, {dir.path(), "UP.LOG", "DOWN.LOG", "Al"}, dir.path());
  if (ignored) std::signal(sig, before);
  const bool reading = has_open_for_reading(pid, fifo);
  signal_program(pid, sig);
  EXPECT_TRUE(writer.write(kHead + "C:\\A\\GAME.ZIP - Al\r\n"));
  writer.close();
  const RunResult r = wait_program(pid);
  ASSERT_TRUE(reading) << "TX_VIEW never opened UP.LOG";
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(read_file(report_path(dir.path(), "TX_VIEW.ASC")).find("GAME.ZIP"), std::string::npos);
}

// A run started with SIGINT ignored, as a script starts a job in the
// background, keeps it ignored: a SIGINT sent to it changes nothing.
TEST(KeyboardBreak, AnIgnoredSigintStaysIgnored) {
  SKIP_UNLESS_POSIX("signals");
  if (!std::filesystem::is_directory("/proc/self/fd"))
    GTEST_SKIP() << "needs /proc to tell when the program has opened its log";
  expect_no_stop(SIGINT, true);
}

// A SIGIO, which a caller's socket or a terminal set for signal-driven
// input raises when a key comes, changes nothing either.
TEST(SignalDrivenInput, ASigioChangesNothing) {
  SKIP_UNLESS_POSIX("signals");
  if (!std::filesystem::is_directory("/proc/self/fd"))
    GTEST_SKIP() << "needs /proc to tell when the program has opened its log";
  expect_no_stop(input_signal(), false);
}

TEST(BrokenConsole, AClosedPipeOnStandardErrorChangesNothing) {
  TempDir dir;
  const std::string log = "01-Jan-93 12:00 C:\\A\\B.ZIP - Al\r\n";
  write_file(dir.file("UP.LOG"), log);
  write_file(dir.file("DOWN.LOG"), log);
  const RunResult broken =
      run_program(TX_VIEW_PROGRAM, {dir.path(), "UP.LOG", "DOWN.LOG", "Al"}, dir.path(), true);
  EXPECT_EQ(broken.exit_code, 0);
  EXPECT_EQ(broken.signal, 0);
  const std::string asc = read_file(report_path(dir.path(), "TX_VIEW.ASC"));
  const RunResult normal =
      run_program(TX_VIEW_PROGRAM, {dir.path(), "UP.LOG", "DOWN.LOG", "Al"}, dir.path());
  EXPECT_EQ(normal.exit_code, 0);
  EXPECT_EQ(read_file(report_path(dir.path(), "TX_VIEW.ASC")), asc);
}

}  // namespace
}  // namespace txtest
