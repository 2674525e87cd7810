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

}  // namespace
}  // namespace tx
