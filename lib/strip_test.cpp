#include "strip.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tx {
namespace {

// Every case shows the line from byte 17 on; bytes 1-16 are a date and time.
const std::string kHead = "01-Jan-93 12:00 ";

struct Case {
  std::string spec;      // from byte 17, before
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
    ShortString BUFF(kHead + c.spec);
    STRIP(BUFF);
    EXPECT_EQ(BUFF.view(), kHead + c.expected) << c.spec;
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
    ShortString once(kHead + c.spec);
    STRIP(once);
    ShortString twice = once;
    STRIP(twice);
    // A file name that itself holds a colon at byte 18 would change again.
    if (once.size() >= 18 && once.at1(18) == ':') continue;
    EXPECT_EQ(twice.view(), once.view()) << c.spec;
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

}  // namespace
}  // namespace tx
