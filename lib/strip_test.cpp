#include "strip.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "reference_lines.h"
#include "reference_strip.h"

namespace tx {
namespace {

// Every case shows the line from byte 17 on; bytes 1-16 are a date and time.
const std::string kHead = "01-Jan-93 12:00 ";

struct Case {
  std::string field;     // from byte 17, before
  std::string expected;  // from byte 17, after
};

const Case kCases[] = {
    {"C:\\FILES\\UP\\GAME.ZIP - Al Vorquist", "GAME.ZIP - Al Vorquist"},
    {"C:\\GAME.ZIP", "GAME.ZIP"},
    {"C:GAME.ZIP", "GAME.ZIP"},                         // no backslash: drive and colon only
    {"D:\\A\\B.TXT - see C:\\X", "B.TXT - see C:\\X"},  // a path in the tail stays
    {"GAME.ZIP", "GAME.ZIP"},                           // byte 18 is not ":"
    {"\\FILES\\GAME.ZIP", "\\FILES\\GAME.ZIP"},         // a path without a drive stays
    {"C:", ""},                                         // 18 bytes lose the last two
    {"C:\\", ""},
    {"C:X", "X"},
    {"C:\\ - Al", " - Al"},
    {"C: - Al", " - Al"},
    {"C:\\A\\B\\C\\", ""},
    {"C:GAME.ZIP - D:\\OTHER\\X", "GAME.ZIP - D:\\OTHER\\X"},
    {"C:\\DIR-1\\A-B.ZIP -x", "A-B.ZIP -x"},  // a hyphen without a space is text
    {"C:\\DIR 1\\A.ZIP - Al", "A.ZIP - Al"},  // a space without a hyphen is text
    {"C:\\PATH\\FILE.ZIP -", "FILE.ZIP -"},
    {"X:\\A\\B.ZIP", "B.ZIP"},
};

TEST(Strip, TheRule) {
  for (const Case& c : kCases) {
    ShortString BUFF(kHead + c.field);
    STRIP(BUFF);
    EXPECT_EQ(BUFF.view(), kHead + c.expected) << c.field;
  }
}

TEST(Strip, LinesThatNeverChange) {
  const std::string cases[] = {
      "",
      "short",
      "01-Jan-93 12:00 C",
      kHead + ":",
      "01-Jan-93 12:00 C;\\A\\B",
      "01-Jan-93 12:00 :C\\A\\B",  // a colon at byte 17 is not the one
  };
  for (const std::string& line : cases) {
    ShortString BUFF(line);
    STRIP(BUFF);
    EXPECT_EQ(BUFF.view(), line);
    EXPECT_EQ(strip_cut(line), 0u);
  }
}

TEST(Strip, StrippedLinesStayAsTheyAre) {
  for (const Case& c : kCases) {
    ShortString once(kHead + c.field);
    STRIP(once);
    ShortString twice = once;
    STRIP(twice);
    // A file name that itself holds a colon at byte 18 would change again.
    if (once.size() >= 18 && once.at1(18) == ':') continue;
    EXPECT_EQ(twice.view(), once.view()) << c.field;
  }
}

// A line fed in pieces gives the same cut as the line held whole, wherever
// the seams fall (inside " -", right after byte 17, between backslashes).
TEST(Strip, PiecesGiveTheSameCut) {
  std::mt19937 rng(7);
  const std::string alphabet = "AB:\\ -.";
  for (int round = 0; round < 3000; ++round) {
    std::string line = kHead.substr(0, 16);
    const std::size_t len = rng() % 40;
    if (rng() % 2) line += "C:";
    for (std::size_t i = 0; i < len; ++i) line += alphabet[rng() % alphabet.size()];
    const std::size_t whole = strip_cut(line);
    StripScan scan;
    std::size_t at = 0;
    while (at < line.size()) {
      const std::size_t n = 1 + rng() % 5;
      strip_feed(scan, std::string_view(line).substr(at, n));
      at += n;
    }
    EXPECT_EQ(strip_cut(scan, line.size()), whole) << line;
  }
}

// A run of lines split and stripped by the references: for each line,
// where the run goes on behind it and what strip_lines should write for it.
struct ModelLine {
  std::size_t next = 0;
  std::string out;
};

std::vector<ModelLine> model_run(const std::string& run) {
  const std::vector<txtest::RefLine> split = txtest::reference_lines(run);
  std::vector<ModelLine> lines;
  for (std::size_t i = 0; i < split.size(); ++i)
    lines.push_back({i + 1 < split.size() ? split[i + 1].offset : run.size(),
                     txtest::reference_strip(split[i].text) + "\r\n"});
  return lines;
}

std::vector<StripPath> strip_paths() {
  std::vector<StripPath> paths = {StripPath::kPortable};
  if (best_strip_path() != StripPath::kPortable) paths.push_back(best_strip_path());
  return paths;
}

// Lines of every length around the 64 bytes one window holds, the cut
// and " -" on both sides of it, and lone LFs as text.
std::string random_run(std::mt19937& rng) {
  const std::string alphabet = "AB:\\ -.\n";
  std::string run;
  const std::size_t lines = 1 + rng() % 40;
  for (std::size_t l = 0; l < lines; ++l) {
    run += kHead.substr(0, rng() % 8 == 0 ? rng() % 17 : 16);
    if (rng() % 5 != 0) run += "C:";
    const std::size_t len = rng() % 4 == 0 ? rng() % 200 : rng() % 60;
    for (std::size_t i = 0; i < len; ++i)
      run += rng() % 3 == 0 ? 'x' : alphabet[rng() % alphabet.size()];
    const auto end = rng() % 10;
    if (l + 1 == lines && end == 0) break;  // the last line without its end
    run += end < 7 ? "\r\n" : "\r";
  }
  return run;
}

TEST(Strip, RunsOfLinesOnEveryPath) {
  std::mt19937 rng(11);
  std::vector<std::string> runs;
  {
    std::string table;  // the rule's cases, between longer lines
    for (const Case& c : kCases)
      table +=
          kHead + c.field + "\r\n" + kHead + "C:\\" + std::string(70, 'D') + "\\" + c.field + "\r";
    runs.push_back(table);
  }
  for (int round = 0; round < 2000; ++round) runs.push_back(random_run(rng));
  for (const std::string& run : runs) {
    const std::vector<ModelLine> want = model_run(run);
    std::string all;
    for (const ModelLine& l : want) all += l.out;
    for (const StripPath path : strip_paths()) {
      // Room for everything.
      std::vector<char> out(all.size() + kStripSlack);
      StrippedLines s = strip_lines(run, out.data(), out.size(), path);
      ASSERT_EQ(std::string(out.data(), s.written), all) << run;
      EXPECT_EQ(s.taken, run.size());
      EXPECT_EQ(s.lines, want.size());
      // Room that ends anywhere: the lines that fit, and no more.
      const std::size_t room = kStripSlack + rng() % (all.size() + 1);
      std::vector<char> some(room);
      s = strip_lines(run, some.data(), room, path);
      std::size_t fit = 0, written = 0;
      while (fit < want.size() && written + want[fit].out.size() + kStripSlack <= room)
        written += want[fit++].out.size();
      ASSERT_EQ(s.lines, fit) << run;
      EXPECT_EQ(std::string(some.data(), s.written), all.substr(0, written));
      EXPECT_EQ(s.taken, fit == 0 ? 0 : want[fit - 1].next);
    }
  }
}

}  // namespace
}  // namespace tx
