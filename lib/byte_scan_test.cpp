#include "byte_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

namespace tx {
namespace {

// Random text over a small alphabet, so that partial and whole matches are
// common, at every length around the 16-byte steps of the scans.
std::string random_text(std::mt19937& rng, std::size_t n, const char* alphabet) {
  const std::string_view letters(alphabet);
  std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
  std::string s(n, ' ');
  for (char& c : s) c = letters[pick(rng)];
  return s;
}

std::size_t at(const char* hit, const std::string& s) {
  return hit == nullptr ? std::string::npos : static_cast<std::size_t>(hit - s.data());
}

TEST(ByteScan, FindsBytesAsAPlainSearchDoes) {
  std::mt19937 rng(7);
  for (std::size_t n = 0; n <= 300; ++n) {
    for (int round = 0; round < 20; ++round) {
      const std::string s =
          random_text(rng, n, round % 2 ? "ab\\-" : "abcdefghijklmnopqrstuvwxyz-");
      for (char c : {'-', '\\', 'z', '\0'}) {
        EXPECT_EQ(at(find_byte(s.data(), n, c), s), s.find(c)) << s << " " << c;
        EXPECT_EQ(at(find_last_byte(s.data(), n, c), s), s.rfind(c)) << s << " " << c;
      }
    }
  }
}

TEST(ByteScan, FindsTextAsAPlainSearchDoes) {
  std::mt19937 rng(11);
  for (std::size_t n = 0; n <= 200; ++n) {
    for (int round = 0; round < 20; ++round) {
      const std::string hay = random_text(rng, n, "abc");
      const std::size_t m = 1 + static_cast<std::size_t>(round) % 7;
      // Half of the needles are taken from the text, so that most are found.
      const std::string needle =
          round % 2 && m <= n ? hay.substr((n - m) / 2, m) : random_text(rng, m, "abc");
      EXPECT_EQ(at(find_text_scan(hay.data(), n, needle), hay), hay.find(needle))
          << hay << " / " << needle;
    }
  }
}

TEST(ByteScan, TextSearchEdges) {
  const struct {
    std::string hay, needle;
    std::size_t want;
  } cases[] = {
      {"", "", 0},
      {"abc", "", 0},
      {"", "a", std::string::npos},
      {"ab", "abc", std::string::npos},
      {std::string(40, 'x') + "Al Vorquist", "Al Vorquist", 40},  // ends at the last byte
      {std::string("A\0l", 3) + " Al", "Al", 4},                  // NUL bytes are bytes
      {std::string(15, 'A') + "l", "Al", 14},                     // across a 16-byte step
      {std::string(100, 'A') + "Al", "AAl", 99},
  };
  for (const auto& c : cases)
    EXPECT_EQ(at(find_text_scan(c.hay.data(), c.hay.size(), c.needle), c.hay), c.want)
        << c.hay << " / " << c.needle;
}

}  // namespace
}  // namespace tx
