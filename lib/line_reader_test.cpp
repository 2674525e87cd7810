#include "line_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "file.h"
#include "files.h"
#include "log_file_fixture.h"
#include "reference_lines.h"
#include "temp_dir.h"

namespace tx {
namespace {

using txtest::append_file;
using txtest::TempDir;
using txtest::write_file;

using txtest::reference_lines;
using txtest::RefLine;

std::vector<std::string> read_all_buff(const std::string& bytes, std::size_t cap) {
  LogFileReader log(bytes, cap);
  LineReader& r = log.reader();
  std::vector<std::string> lines;
  ShortString BUFF = "untouched";
  while (READLOGLINE(r, BUFF)) lines.emplace_back(BUFF.view());
  return lines;
}

TEST(LineReader, LineRules) {
  const std::string x300(300, 'x');
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF ends lines", "a\r\nb\r\n", {"a", "b"}},
      {"last line needs no end", "a\r\nb", {"a", "b"}},
      {"lone LF is a byte", "a\nb\r\n", {"a\nb"}},
      {"lone CR ends a line", "a\rb\r", {"a", "b"}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"LF CR", "a\n\rb", {"a\n", "b"}},
      {"CR LF LF", "a\r\n\nb", {"a", "\nb"}},
      {"Ctrl-Z inside a line",
       "ab\x1a"
       "cd\r\n",
       {"ab"}},
      {"Ctrl-Z at a line start",
       "a\r\n\x1a"
       "b\r\n",
       {"a"}},
      {"Ctrl-Z between CR and LF", "a\r\x1a\n", {"a"}},
      {"a single Ctrl-Z", "\x1a", {}},
      {"empty file", "", {}},
      {"only a line end", "\r\n", {""}},
      {"empty lines", "\r\r\r\n", {"", "", ""}},
      {"300-byte line", x300 + "\r\nnext\r\n", {x300.substr(0, 255), "next"}},
      {"255-byte line", x300.substr(0, 255) + "\r\n", {x300.substr(0, 255)}},
      {"Ctrl-Z in the skipped rest",
       x300 + "\x1a"
              "more\r\n",
       {x300.substr(0, 255)}},
      {"NUL and high bytes", std::string("a\0b\xff\r\n", 6), {std::string("a\0b\xff", 4)}},
  };
  for (const auto& c : cases) {
    for (std::size_t cap : {256u, 257u, 301u, 262144u}) {
      EXPECT_EQ(read_all_buff(c.bytes, cap), c.lines) << c.name << ", buffer " << cap;
    }
  }
}

TEST(LineReader, ReadlogLineLeavesBuffAtTheEnd) {
  LogFile log("only\r\n");
  char buf[300];
  LineReader r;
  attach_reader(r, log.handle(), buf, sizeof buf);
  ShortString BUFF;
  ASSERT_TRUE(READLOGLINE(r, BUFF));
  EXPECT_FALSE(READLOGLINE(r, BUFF));
  EXPECT_EQ(BUFF.view(), "only");
  EXPECT_FALSE(READLOGLINE(r, BUFF));
}

// Random logs against the reference split, with buffers small enough that
// lines, CR LF pairs and Ctrl-Z marks fall on every kind of seam.
std::string random_log(std::mt19937& rng, std::size_t size) {
  std::string bytes;
  std::uniform_int_distribution<int> kind(0, 99);
  while (bytes.size() < size) {
    const int k = kind(rng);
    if (k < 8)
      bytes += '\r';
    else if (k < 14)
      bytes += "\r\n";
    else if (k < 17)
      bytes += '\n';
    else if (k == 17 && kind(rng) < 5)
      bytes += '\x1a';
    else if (k == 18)
      bytes += std::string(static_cast<std::size_t>(kind(rng)) * 5, 'L');
    else
      bytes += static_cast<char>('a' + k % 26);
  }
  return bytes;
}

TEST(LineReader, MatchesAPlainSplitOnEverySeam) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 300; ++round) {
    const std::string bytes = random_log(rng, static_cast<std::size_t>(rng() % 3000));
    const std::vector<RefLine> want = reference_lines(bytes);
    for (std::size_t cap : {7u, 64u, 256u, 4096u}) {
      LogFile log(bytes);
      std::vector<char> buf(cap);
      LineReader r;
      attach_reader(r, log.handle(), buf.data(), buf.size());
      std::size_t i = 0;
      LogLine line;
      while (next_line(r, line)) {
        ASSERT_LT(i, want.size()) << "round " << round << " cap " << cap;
        EXPECT_EQ(line.offset, want[i].offset) << "round " << round << " cap " << cap;
        if (line.cut) {
          EXPECT_EQ(line.text, want[i].text.substr(0, cap));
          EXPECT_EQ(finish_cut_line(r), want[i].text.size());
        } else {
          EXPECT_EQ(line.text, want[i].text) << "round " << round << " cap " << cap;
        }
        ++i;
      }
      EXPECT_EQ(i, want.size()) << "round " << round << " cap " << cap;
    }
  }
}

// Blocks hold whole lines: splitting them again gives the same lines.
TEST(LineReader, BlocksHoldWholeLines) {
  std::mt19937 rng(99);
  for (int round = 0; round < 300; ++round) {
    const std::string bytes = random_log(rng, static_cast<std::size_t>(rng() % 3000));
    const std::vector<RefLine> want = reference_lines(bytes);
    for (std::size_t cap : {7u, 64u, 4096u}) {
      LogFile log(bytes);
      std::vector<char> buf(cap);
      LineReader r;
      attach_reader(r, log.handle(), buf.data(), buf.size());
      std::vector<std::string> got;  // a cut line as the part the block holds
      LogBlock block;
      while (next_block(r, block)) {
        if (block.cut) {
          got.emplace_back(block.text);
          continue;
        }
        for (const RefLine& l : reference_lines(std::string(block.text))) got.push_back(l.text);
      }
      ASSERT_EQ(got.size(), want.size()) << "round " << round << " cap " << cap;
      for (std::size_t i = 0; i < want.size(); ++i) {
        const std::string& full = want[i].text;
        EXPECT_EQ(got[i], full.size() > cap ? full.substr(0, cap) : full)
            << "round " << round << " cap " << cap << " line " << i;
      }
    }
  }
}

// A reader that reads at offsets goes on from where it stands once the file
// has grown, as a copy reads a log that a door appends to.
TEST(LineReader, GoesOnWhenTheFileGrows) {
  LogFileReader log("one\r\ntwo\r", 64);
  LineReader& r = log.reader_at_offsets();
  ShortString BUFF;
  ASSERT_TRUE(READLOGLINE(r, BUFF));
  ASSERT_TRUE(READLOGLINE(r, BUFF));
  EXPECT_EQ(BUFF.view(), "two");
  EXPECT_FALSE(READLOGLINE(r, BUFF));
  append_file(log.path(), "\nthree\r\n");  // the LF completes the CR LF of "two"
  restart_reader(r, read_place(r));
  ASSERT_TRUE(READLOGLINE(r, BUFF));
  EXPECT_EQ(BUFF.view(), "three");
  EXPECT_FALSE(READLOGLINE(r, BUFF));
}

// Holding back a last line, a block stops in front of a last line whose line
// end is not whole yet (none, or a CR whose LF may follow), and gives it
// once the log has more; in front of a Ctrl-Z the line is whole.
TEST(LineReader, BlocksHoldBackALastLineWithoutItsEnd) {
  for (const std::string last : {"two", "two\r"}) {
    LogFileReader log("one\r\n" + last, 64);
    LineReader& r = log.reader_at_offsets();
    hold_back_last_line(r, true);
    LogBlock block;
    ASSERT_TRUE(next_block(r, block));
    EXPECT_EQ(block.text, "one\r") << last;
    EXPECT_FALSE(next_block(r, block)) << last;
    LogLine line;
    EXPECT_FALSE(next_line(r, line)) << last;
    append_file(log.path(), last == "two" ? "\r\nthree\r\n" : "\nthree\r\n");
    restart_reader(r, {read_place(r).offset, false});
    ASSERT_TRUE(next_block(r, block));
    EXPECT_EQ(block.text, "two\r\nthree\r") << last;
  }
  {
    LogFileReader log("one\r\ntwo\x1arest", 64);
    LineReader& r = log.reader();
    hold_back_last_line(r, true);
    LogBlock block;
    ASSERT_TRUE(next_block(r, block));
    EXPECT_EQ(block.text, "one\r");
    ASSERT_TRUE(next_block(r, block));
    EXPECT_EQ(block.text, "two");
    EXPECT_TRUE(ended_at_ctrlz(r));
  }
}

TEST(LineReader, ALongLastLineEndsWithTheFile) {
  LogFileReader log(std::string(100, 'x'), 16);
  LineReader& r = log.reader_at_offsets();
  LogLine line;
  ASSERT_TRUE(next_line(r, line));
  EXPECT_TRUE(line.cut);
  EXPECT_EQ(finish_cut_line(r), 100u);
  EXPECT_FALSE(next_line(r, line));
  append_file(log.path(), "new\r\n");
  restart_reader(r, read_place(r));
  ASSERT_TRUE(next_line(r, line));
  EXPECT_EQ(line.text, "new");
}

TEST(LineReader, RemembersWhereACtrlZStands) {
  LogFile log(
      "ab\r\ncd\x1a"
      "tail");
  char buf[64];
  LineReader r;
  attach_reader(r, log.handle(), buf, sizeof buf);
  LogLine line;
  while (next_line(r, line)) {
  }
  EXPECT_TRUE(ended_at_ctrlz(r));
  EXPECT_EQ(ctrlz_offset(r), 6u);
}

TEST(LineReader, OpenRefusesDirectoriesAndMissingFiles) {
  TempDir dir;
  EXPECT_EQ(open_log(dir.path(), Accept::kAnyFile), kNoHandle);
  EXPECT_EQ(open_log(dir.file("missing"), Accept::kAnyFile), kNoHandle);
  const std::string null = txtest::null_device();
  EXPECT_EQ(open_log(null, Accept::kRegularFileOnly), kNoHandle);
  const Handle h = open_log(null, Accept::kAnyFile);
  EXPECT_NE(h, kNoHandle);
  close_file(h, kCloseLog);
}

}  // namespace
}  // namespace tx
