#include "kzb_var.h"

#include <gtest/gtest.h>

#include <string>

namespace tx {
namespace {

TEST(KzbVar, INTTOSTR) {
  const struct {
    std::int64_t n;
    const char* text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {65535, "65535"},
      {65536, "65536"},
      {-1, "-1"},
      {2147483647, "2147483647"},
      {-2147483647 - 1, "-2147483648"},
      {4294967296, "4294967296"},
      {INT64_MIN, "-9223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(INTTOSTR(c.n).view(), c.text) << c.n;
}

TEST(KzbVar, STCENTER) {
  const struct {
    std::size_t length;
    int w;
    std::size_t leading_spaces;
  } cases[] = {
      {0, 40, 39},                                             // the empty text
      {1, 40, 38}, {4, 40, 37},   {5, 40, 36},  {45, 40, 16},  // the user line of an 11-byte name
      {77, 40, 0}, {78, 40, 0},   {200, 40, 0}, {255, 40, 0},
      {10, 1, 0},                  // nothing to add below the text's own length
      {0, 0, 255},                 // -1 wraps to 255: padded to 255 bytes
      {1, 0, 254},                 // likewise, 0 + 1 - 1 - 1 = -1
      {2, 0, 0},   {250, 255, 0},  // 250 + 255 - 125 - 1 = 379 wraps to 123, below 250
  };
  for (const auto& c : cases) {
    const std::string text(c.length, 'x');
    const ShortString got = STCENTER(text, static_cast<std::uint8_t>(c.w));
    EXPECT_EQ(got.view(), std::string(c.leading_spaces, ' ') + text)
        << "length " << c.length << " w " << c.w;
  }
}

TEST(KzbVar, BLANKAFTER) {
  const struct {
    const char* s;
    int n;
    const char* expected;
  } cases[] = {
      {"ABC.ZIP", 12, "ABC.ZIP     "},
      {"VERYLONGNAME.ZIP", 12, "VERYLONGNAME"},
      {"EXACTLY12.AB", 12, "EXACTLY12.AB"},
      {"", 3, "   "},
      {"ABC", 0, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BLANKAFTER(c.s, static_cast<std::uint8_t>(c.n)).view(), c.expected);
  EXPECT_EQ(BLANKAFTER("x", 255).size(), 255u);
}

TEST(KzbVar, ADDBACKSLASH) {
  const struct {
    std::string s;
    std::string expected;
  } cases[] = {
      {"C:\\BBS\\TXT", "C:\\BBS\\TXT\\"},
      {"C:\\BBS\\TXT\\", "C:\\BBS\\TXT\\"},
      {"", "\\"},
      {"/home/bbs/", "/home/bbs/\\"},                  // a slash is no separator here
      {std::string(255, 'd'), std::string(255, 'd')},  // no room: cut at 255
  };
  for (const auto& c : cases) EXPECT_EQ(ADDBACKSLASH(c.s).view(), c.expected) << c.s;
}

}  // namespace
}  // namespace tx
