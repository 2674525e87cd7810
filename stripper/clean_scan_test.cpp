#include "clean_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tx {
namespace {

const std::string kHead = "01-Jan-93 12:00 ";

// The rule for whole lines, written out plainly: every line ends in CR LF,
// none holds a Ctrl-Z, none has a colon at byte 18.
bool model_unchanged(const std::string& s, std::uint64_t& lines) {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t cr = s.find('\r', i);
    if (cr == std::string::npos || cr + 1 >= s.size() || s[cr + 1] != '\n') return false;
    const std::string line = s.substr(i, cr - i);
    if (line.find('\x1a') != std::string::npos) return false;
    if (line.size() > 17 && line[17] == ':') return false;
    ++lines;
    i = cr + 2;
  }
  return true;
}

constexpr std::uint64_t kChanged = ~std::uint64_t{0};

// The lines each vector way of this processor counts, or kChanged: every way
// the suite can run here, so that each is checked.
std::vector<std::uint64_t> vector_ways(const std::string& s) {
  std::vector<std::uint64_t> counts;
#if defined(TX_CLEAN_SCAN_X86)
  std::vector<CleanScanWidth> widths = {CleanScanWidth::k16};
  if (cpu_has_avx2()) widths.push_back(CleanScanWidth::k64);
  for (CleanScanWidth w : widths) {
    std::uint64_t lines = 0;
    counts.push_back(lines_unchanged_vector(s.data(), s.size(), lines, w) ? lines : kChanged);
  }
#endif
  std::uint64_t lines = 0;
  counts.push_back(lines_unchanged(s.data(), s.size(), lines) ? lines : kChanged);
  return counts;
}

struct Case {
  const char* name;
  std::string bytes;
  bool unchanged;
  std::uint64_t lines;  // when unchanged
};

std::string times(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(CleanScan, Cases) {
  const std::string clean = kHead + "GAME.ZIP - Al Vorquist\r\n";
  // Lines of 16 bytes put a CR in the same place of every vector, so that the
  // vector ways' per-place counts run highest.
  const std::string sixteen = std::string(14, 'x') + "\r\n";
  const Case cases[] = {
      {"empty", "", true, 0},
      {"clean lines", clean + clean + clean, true, 3},
      {"a drive letter", clean + kHead + "C:\\A\\X.ZIP\r\n", false, 0},
      {"a drive letter in the first line", kHead + "C:X\r\n" + clean, false, 0},
      {"exactly 18 bytes with a colon", kHead + "C:\r\n", false, 0},
      {"a colon at byte 18 of a short line's neighbour",
       "short\r\n" + std::string(17, 'x') + ":\r\n", false, 0},
      {"a colon 18 bytes behind a lone LF", clean + "abc\n" + std::string(17, 'y') + ":z\r\n", true,
       2},
      {"a colon 18 bytes behind a line end, but a short line between",
       clean + "ab\r\n" + std::string(13, 'z') + ":\r\n", true, 3},
      {"a lone CR", clean + "a\rb\r\n", false, 0},
      {"a CR at the end", clean + "a\r", false, 0},
      {"no line end at the end", clean + "a", false, 0},
      {"a Ctrl-Z", clean + "a\x1a\r\n", false, 0},
      {"a colon elsewhere", kHead + "GAME.ZIP - at 12:30 C:\\X\r\n", true, 1},
      {"a colon at byte 19", kHead + "AB:C\r\n", true, 1},
      {"empty lines", "\r\n\r\n", true, 2},
      {"many lines of 16 bytes", times(sixteen, 20000), true, 20000},
      {"a drive letter behind many clean lines", times(clean, 5000) + kHead + "C:X\r\n", false, 0},
      {"a Ctrl-Z behind many clean lines", times(clean, 5000) + "a\x1a\r\n", false, 0},
  };
  for (const Case& c : cases) {
    std::uint64_t model_lines = 0, plain_lines = 0, fast_lines = 0;
    EXPECT_EQ(model_unchanged(c.bytes, model_lines), c.unchanged) << c.name << " (model)";
    EXPECT_EQ(lines_unchanged_plain(c.bytes.data(), c.bytes.size(), plain_lines), c.unchanged)
        << c.name;
    EXPECT_EQ(lines_unchanged(c.bytes.data(), c.bytes.size(), fast_lines), c.unchanged) << c.name;
    if (c.unchanged) {
      EXPECT_EQ(plain_lines, c.lines) << c.name;
      EXPECT_EQ(fast_lines, c.lines) << c.name;
    }
    for (std::uint64_t vector_lines : vector_ways(c.bytes))
      EXPECT_EQ(vector_lines, c.unchanged ? c.lines : kChanged) << c.name;
  }
}

// Generated blocks with colons, CRs, LFs and Ctrl-Zs at every distance: the
// one-pass scan, the line-by-line scan and the model agree.
TEST(CleanScan, AgreesWithTheModel) {
  std::mt19937 rng(7);
  const char alphabet[] = {'a', ':', '\r', '\n', ' ', '\\', '\x1a'};
  for (int round = 0; round < 20000; ++round) {
    std::string s;
    const int lines = static_cast<int>(rng() % 6);
    for (int l = 0; l < lines; ++l) {
      const std::size_t len = rng() % 40;
      std::string line(len, 'x');
      for (char& c : line) {
        const auto r = static_cast<unsigned>(rng() % 100);
        c = r < 90 ? static_cast<char>('a' + r % 26) : alphabet[r % 7];
      }
      // Mostly lines without stray line ends, so that clean blocks come up.
      if (rng() % 4 != 0)
        for (char& c : line)
          if (c == '\r' || c == '\x1a') c = 'q';
      s += line + "\r\n";
    }
    // Now and then a last line without its line end, or with half of it.
    if (rng() % 8 == 0) s += "tail";
    if (rng() % 8 == 0) s += "\r";
    std::uint64_t m = 0, p = 0;
    const bool model = model_unchanged(s, m);
    ASSERT_EQ(lines_unchanged_plain(s.data(), s.size(), p), model) << "round " << round;
    if (model) {
      ASSERT_EQ(p, m);
    }
    for (std::uint64_t vector_lines : vector_ways(s))
      ASSERT_EQ(vector_lines, model ? m : kChanged) << "round " << round;
  }
}

}  // namespace
}  // namespace tx
