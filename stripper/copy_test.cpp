// The copy of a log driven as a rewrite drives it, without a process: on a
// log whose lines, CRs and Ctrl-Zs fall on every seam of the copy's buffers
// (the 256 KiB read, the store of twice that), a first pass that holds back
// a last line without its end and a last pass that finishes it; the copy
// against a plain reference, and the check that reads the log again against
// it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "reference_copy.h"
#include "rewrite.h"
#include "temp_dir.h"

namespace tx::clean {
namespace {

using txtest::read_file;
using txtest::reference_copy;
using txtest::TempDir;
using txtest::write_file;

constexpr std::size_t kRead = 256 * 1024;      // the copy's read buffer
const std::string kHead = "01-Jan-93 12:00 ";  // a line's date and time

// A log of lines that fills up to about at, then the bytes seam, so that seam
// stands at offset at.
std::string log_with_seam_at(std::size_t at, const std::string& seam) {
  std::string log;
  for (int n = 0; log.size() + 80 < at; ++n)
    log += kHead + "C:\\FILES\\F" + std::to_string(n) + ".ZIP - Al Vorquist\r\n";
  log += kHead + std::string(at - log.size() - kHead.size(), 'x');
  return log + seam;
}

class Copy : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path before = std::filesystem::current_path();
  // The copy goes where a run in the log's directory puts it.
  void SetUp() override { std::filesystem::current_path(dir.path()); }
  void TearDown() override { std::filesystem::current_path(before); }

  // The copy of log through the rewrite's steps, as a door appends to it:
  // the log holds its first `grown` bytes when the copy starts, and a pass
  // that may hold back a last line goes over it; then the rest comes, and
  // another such pass and the last one follow. What the copy holds, whether
  // the first pass held a line back, and whether the check agrees.
  struct Made {
    std::string copy;
    bool held = false;
    bool matches = false;
  };
  Made copy_of(const std::string& log, std::size_t grown = std::string::npos) {
    grown = std::min(grown, log.size());
    write_file(dir.file("UP.LOG"), log.substr(0, grown));
    Rewrite R;
    R.s = "UP.LOG";
    lock_and_open(R);
    Made made;
    const std::uint64_t unchanged = first_change(R);
    if (unchanged == kNone) {
      unlock_and_close(R);
      made.copy = log.substr(0, grown);
      made.matches = true;
      return made;
    }
    start_copy(R, unchanged);
    copy_more(R, Pass::kMoreMayCome);
    made.held = R.copy.held;
    txtest::append_file(dir.file("UP.LOG"), log.substr(grown));
    copy_more(R, Pass::kMoreMayCome);
    copy_more(R, Pass::kLast);
    flush_out(R.OUT);
    made.matches = copy_matches_log(R);
    made.copy = read_file(R.temp.path);
    close_out(R.OUT);
    EXPECT_TRUE(remove_temp_file(R.temp));
    unlock_and_close(R);
    return made;
  }
};

TEST_F(Copy, EverySeamOfItsBuffers) {
  const std::string path_line = kHead + "C:\\A\\B\\GAME.ZIP - Al\r\n";
  const std::string long_line = kHead + "D:\\" + std::string(kRead + 100, 'L') + "\\X.ZIP - Al\r\n";
  const struct {
    const char* what;
    std::size_t at;
    std::string seam;
    std::size_t grown;  // bytes of the seam in the log when the copy starts
    bool held;          // the first pass holds back the last line
  } cases[] = {
      {"a CR LF across the read", kRead - 1, "\r\n" + path_line, 99, false},
      {"a CR at the read's end, its LF after it", kRead - 1, "\r\n", 99, false},
      {"a lone CR at the read's end", kRead - 1, "\r" + path_line, 99, false},
      {"a line with a path across the read", kRead - 10, "\r\n" + path_line + path_line, 99, false},
      {"a line longer than the read", 1000, "\r\n" + long_line + path_line, 9999999, false},
      {"a line longer than the read, last, without its end", 1000,
       "\r\n" + long_line.substr(0, long_line.size() - 2), 9999999, true},
      {"a Ctrl-Z at the read's end", kRead - 1, "\x1a" + path_line, 99, false},
      {"a Ctrl-Z right after it", kRead, "\r\n\x1a" + path_line, 99, false},
      {"a Ctrl-Z last", kRead - 1, "\r\n" + path_line + "\x1a", 99, false},
      {"a Ctrl-Z inside a path line", kRead + 5, "\r\nC:\\A\\B\x1aGAME.ZIP\r\n", 99, false},
      {"the store's end", 2 * kRead - 3, "\r\n" + path_line, 99, false},
      {"a last line without its end", 3 * kRead, "\r\n" + kHead + "C:\\X\\LAST.ZIP", 99, true},
      {"a CR last, its LF still to come", kRead - 1, "\r\n" + kHead + "C:\\X\\LAST.ZIP\r", 99,
       true},
      {"an LF without a CR", kRead - 1, "\n" + path_line, 99, false},
      // The log grows between the passes: the first sees it up to a seam.
      {"grown after a CR, its LF next", kRead - 1, "\r\n" + path_line, 1, true},
      {"grown inside a line with a path", kRead - 1, "\r\n" + path_line + path_line, 10, true},
      {"grown after a CR LF", kRead - 1, "\r\n" + path_line, 2, false},
      {"grown after a line's CR, its LF next", kRead + 1000, "\r\n" + path_line + path_line,
       2 + path_line.size() - 1, true},
      {"grown before a Ctrl-Z", kRead - 1, "\r\n\x1a" + path_line, 2, false},
      {"grown after a Ctrl-Z", kRead - 1, "\r\n\x1a" + path_line, 3, false},
      {"grown inside a line longer than the read", 1000, "\r\n" + long_line + path_line,
       2 + kRead / 2, true},
  };
  for (const auto& c : cases) {
    const std::string log = log_with_seam_at(c.at, c.seam);
    const Made made = copy_of(log, c.at + c.grown);
    const std::string want = reference_copy(log);
    EXPECT_EQ(made.copy.size(), want.size()) << c.what;
    EXPECT_TRUE(made.copy == want) << c.what;
    EXPECT_EQ(made.held, c.held) << c.what;
    EXPECT_TRUE(made.matches) << c.what;
  }
}

// A log that nothing would change is left to itself; one whose only change
// is its last line's missing end gets it.
TEST_F(Copy, WhatNeedsNoCopy) {
  const std::string clean = kHead + "GAME.ZIP - Al\r\n";
  EXPECT_EQ(copy_of(clean).copy, clean);
  EXPECT_EQ(copy_of(clean + kHead + "NEXT.ZIP").copy, clean + kHead + "NEXT.ZIP\r\n");
}

// The check that reads the log again finds a line changed under the copy.
TEST_F(Copy, TheCheckFindsALineChangedInPlace) {
  const std::string log = log_with_seam_at(kRead + 7, "\r\n" + kHead + "C:\\A\\B.ZIP\r\n");
  write_file(dir.file("UP.LOG"), log);
  Rewrite R;
  R.s = "UP.LOG";
  lock_and_open(R);
  start_copy(R, first_change(R));
  copy_more(R, Pass::kLast);
  flush_out(R.OUT);
  EXPECT_TRUE(copy_matches_log(R));
  std::string changed = log;
  changed[100] = changed[100] == 'Z' ? 'Y' : 'Z';
  {
    // In place, as a program that rewrites a line does.
    std::FILE* f = std::fopen(dir.file("UP.LOG").c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 100, SEEK_SET);
    std::fputc(changed[100], f);
    std::fclose(f);
  }
  EXPECT_FALSE(copy_matches_log(R));
  close_out(R.OUT);
  EXPECT_TRUE(remove_temp_file(R.temp));
  unlock_and_close(R);
}

}  // namespace
}  // namespace tx::clean
