#include "short_string.h"

#include <gtest/gtest.h>

#include <string>

namespace tx {
namespace {

TEST(ShortString, KeepsTheFirst255BytesOfEveryLongerValue) {
  const std::string long_text(300, 'x');
  EXPECT_EQ(ShortString(long_text).size(), 255u);

  ShortString s(std::string(250, 'a'));
  s += "0123456789";
  EXPECT_EQ(s.view(), std::string(250, 'a') + "01234");

  const ShortString t = ShortString("ab") + long_text;
  EXPECT_EQ(t.view(), "ab" + std::string(253, 'x'));
}

TEST(ShortString, InsertAtPositionsCountedFromOne) {
  struct Case {
    std::string text;
    std::size_t pos;
    std::string insert;
    std::string expected;
  };
  const Case cases[] = {
      {"abcdef", 1, "XY", "XYabcdef"},
      {"abcdef", 3, "XY", "abXYcdef"},
      {"abcdef", 7, "XY", "abcdefXY"},   // just past the end
      {"abcdef", 65, "XY", "abcdefXY"},  // far beyond the end appends
      {"", 2, "XY", "XY"},
  };
  for (const Case& c : cases) {
    ShortString s(c.text);
    s.insert1(c.pos, c.insert);
    EXPECT_EQ(s.view(), c.expected) << c.text << " @" << c.pos;
  }
}

TEST(ShortString, InsertIntoAFullTextCutsTheTail) {
  ShortString s(std::string(254, 'a') + "Z");
  s.insert1(2, "XYZ");
  EXPECT_EQ(s.view(), "a" + std::string("XYZ") + std::string(251, 'a'));
}

TEST(ShortString, EraseCountedFromOne) {
  ShortString s("0123456789");
  s.erase1(3, 4);
  EXPECT_EQ(s.view(), "016789");
  s.erase1(5, 100);
  EXPECT_EQ(s.view(), "0167");
  s.erase1(9, 1);
  EXPECT_EQ(s.view(), "0167");
}

}  // namespace
}  // namespace tx
