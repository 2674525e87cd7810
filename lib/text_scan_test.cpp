// The name search on every scan path this machine runs, against plain
// searches: the kernel against a place-by-place search, and the reader's
// next_hit against a line-by-line split of the log (reference_lines) with the
// name looked for in each line's first 255 bytes.
#include "text_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "file_map.h"
#include "log_file_fixture.h"
#include "log_search.h"
#include "reference_lines.h"

namespace tx {
namespace {

using txtest::reference_lines;

// What the kernel must return, place by place.
std::size_t plain_scan(std::string_view p, std::size_t limit, std::string_view text, char stop) {
  for (std::size_t q = 0; q < limit; ++q) {
    if (p[q] == stop) return q;
    if (p.substr(q, text.size()) == text) return q;
  }
  return limit;
}

std::string random_text(std::mt19937& rng, std::size_t n, std::string_view alphabet) {
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string s(n, ' ');
  for (char& c : s) c = alphabet[pick(rng)];
  return s;
}

class ScanPaths : public ::testing::TestWithParam<ScanPath> {};

TEST_P(ScanPaths, KernelAgreesWithAPlaceByPlaceSearch) {
  std::mt19937 rng(5);
  // A small alphabet with the stop byte in it, so that partial matches, whole
  // matches and stops all come often, at every length around the steps; and
  // long runs with few stops and text only near their ends, around the
  // portable path's 2048-byte stretches.
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 200; ++n) lengths.push_back(n);
  for (std::size_t n = 2030; n <= 2070; ++n) lengths.push_back(n);
  lengths.push_back(4097);
  for (const std::size_t n : lengths) {
    for (int round = 0; round < 30; ++round) {
      std::string hay = random_text(rng, n, round % 3 ? "abc\x1a" : "abcab");
      if (n > 2000) {
        hay = random_text(rng, n, round % 3 ? "xyz" : "xyz\x1a") +
              random_text(rng, static_cast<std::size_t>(round) % 20, "abc");
        hay.resize(n);
        hay.replace(n - 20, 20, random_text(rng, 20, "abc"));
      }
      const std::size_t m = 1 + static_cast<std::size_t>(round) % 9;
      const std::string text =
          round % 2 && m <= n ? hay.substr((n - m) / 2, m) : random_text(rng, m, "abc");
      if (text.find('\x1a') != std::string::npos) continue;
      const TextFinder f = make_finder(text, GetParam());
      for (std::size_t limit : {n, n / 2, n > m ? n - m + 1 : 0}) {
        EXPECT_EQ(scan_text(f, hay.data(), n, limit, '\x1a'), plain_scan(hay, limit, text, '\x1a'))
            << hay << " / " << text << " limit " << limit;
      }
    }
  }
}

TEST_P(ScanPaths, KernelEdges) {
  const struct {
    std::string hay, text;
    std::size_t want;
  } cases[] = {
      {std::string(40, 'x') + "Al Vorquist", "Al Vorquist", 40},  // ends at the last byte
      {std::string(40, 'x') + "Al Vorquis", "Al Vorquist", 50},   // would run past the end
      {std::string(31, 'x') + "Al Vorquist", "Al Vorquist", 31},  // across a 32-byte step
      {std::string(15, 'x') + "Al Vorquist", "Al Vorquist", 15},  // across a 16-byte step
      // In each 32-byte part of a 128-byte step, and across two steps, with
      // bytes asked for ahead of the step and without.
      {std::string(2000 + 97, 'x') + "Al Vorquist" + std::string(3000, 'x'), "Al Vorquist", 2097},
      {std::string(2048 + 123, 'x') + "Al Vorquist" + std::string(3000, 'x'), "Al Vorquist", 2171},
      {std::string(2048 + 64, 'x') + "\x1a" + std::string(3000, 'x'), "Al Vorquist", 2112},
      {std::string(4000 + 33, 'x') + "Al Vorquist" + std::string(100, 'x'), "Al Vorquist", 4033},
      {std::string(200 + 59, 'x') + "Al Vorquist", "Al Vorquist", 259},
      {"Al Vorquin Alan Voss Al Vorq Al Vorquist", "Al Vorquist", 29},
      {"xx\x1a"
       "Al Vorquist",
       "Al Vorquist", 2},                     // the stop comes first
      {"Al Vorquist\x1a", "Al Vorquist", 0},  // the text comes first
      {std::string(100, 'q') + "qq", "qqq", 0},
      {std::string(70, 'a') + "\x1a" + std::string(70, 'a'), "b", 70},
      {std::string("A\0l", 3) + " Al", "Al", 4},  // NUL bytes are bytes
  };
  for (const auto& c : cases) {
    const TextFinder f = make_finder(c.text, GetParam());
    EXPECT_EQ(scan_text(f, c.hay.data(), c.hay.size(), c.hay.size(), '\x1a'), c.want)
        << c.hay << " / " << c.text;
  }
}

// A generated log with the name, near-misses of it, names that share its
// first letters, line ends of every kind, long lines with the name before and
// after their 255th byte, lines longer than the read buffer, and now and then
// a Ctrl-Z.
std::string generated_log(std::mt19937& rng, std::string_view name, std::size_t lines,
                          std::size_t long_length) {
  const std::string near_misses[] = {
      std::string(name.substr(0, name.size() - 1)),
      std::string(name.substr(1)),
      "Al Vorquin",
      "Alan Voss",
      "Al Vorq",
      "al vorquist",
      "Al  Vorquist",
      std::string(name.substr(0, 6)) + "\r\n" + std::string(name.substr(6)),
  };
  const char* const ends[] = {"\r\n", "\r\n", "\r\n", "\r", "\r\r\n", "\n\r\n"};
  std::uniform_int_distribution<int> percent(0, 99);
  std::string log;
  for (std::size_t i = 0; i < lines; ++i) {
    std::string line = "12-Mar-94 14:05 C:\\FILES\\GAME.ZIP - ";
    const int kind = percent(rng);
    if (kind < 20) {
      line += name;
    } else if (kind < 50) {
      line += near_misses[static_cast<std::size_t>(percent(rng)) % std::size(near_misses)];
    } else if (kind < 58) {
      // The name around the 255th byte of a long line.
      const std::size_t before = 230 + static_cast<std::size_t>(percent(rng)) % 40;
      line += std::string(before - line.size(), 'x');
      line += name;
      line += std::string(static_cast<std::size_t>(percent(rng)) * 3, 'y');
    } else if (kind < 62) {
      // Longer than the buffer, the name early or late or twice.
      line += percent(rng) % 2 ? std::string(name) : "Bob";
      line += std::string(long_length + static_cast<std::size_t>(percent(rng)), 'z');
      if (percent(rng) % 2) line += name;
    } else if (kind < 63) {
      line += "Bob\x1a" + std::string(name);
    } else {
      line += "Bob Smith";
    }
    if (percent(rng) < 30) line += " - " + std::string(name);
    log += line;
    if (i + 1 < lines || percent(rng) % 2) log += ends[static_cast<std::size_t>(percent(rng)) % 6];
  }
  return log;
}

struct Found {
  std::vector<std::pair<std::uint64_t, std::string>> hits;  // offset, first 255 bytes
  std::uint64_t lines = 0;
};

// Through a buffer of cap bytes, in the given way (read, or mapped).
Found scan_with_reader(const std::string& log, std::string_view name, ScanPath path,
                       std::size_t cap, SearchWay way = {}) {
  LogFileSearch file(log, cap, way);
  LogSearch& r = file.search();
  count_lines(r);
  const TextFinder f = make_finder(name, path);
  Found found;
  LogHit hit;
  while (next_hit(r, f, hit))
    found.hits.emplace_back(hit.offset, std::string(hit.text.substr(0, 255)));
  found.lines = take_lines(r);
  return found;
}

Found scan_plainly(const std::string& log, std::string_view name) {
  Found found;
  for (const auto& line : reference_lines(log)) {
    const std::string first = line.text.substr(0, 255);
    if (first.find(name) != std::string::npos) found.hits.emplace_back(line.offset, first);
    ++found.lines;
  }
  return found;
}

TEST_P(ScanPaths, NextHitAgreesWithALineByLineSearch) {
  std::mt19937 rng(17);
  const std::string name = "Al Vorquist";
  int with_hits = 0;
  for (int round = 0; round < 120; ++round) {
    // Buffers of a few sizes, so that lines and names fall across read edges.
    const std::size_t cap = kMinHitBuffer + static_cast<std::size_t>(round % 5) * 333;
    const std::string log = generated_log(rng, name, 20 + static_cast<std::size_t>(round) * 3,
                                          (round % 2 ? cap : map_alignment() + cap) + 50);
    const Found want = scan_plainly(log, name);
    const Found got = scan_with_reader(log, name, GetParam(), cap);
    with_hits += want.hits.empty() ? 0 : 1;
    ASSERT_EQ(got.hits, want.hits) << "round " << round << " buffer " << cap;
    ASSERT_EQ(got.lines, want.lines) << "round " << round << " buffer " << cap;
    // Mapped, in windows just larger than the smallest the reader takes;
    // and read from the window after the first, second or third on where
    // the system shows windows in small pages (as it shows windows this
    // small), with a window mapped again to look after as many windows'
    // worth read four times.
    const std::size_t window = static_cast<std::size_t>(map_alignment()) + cap;
    for (const unsigned read_after : {0u, 1u + static_cast<unsigned>(round) % 3}) {
      const Found mapped = scan_with_reader(log, name, GetParam(), cap, {window, read_after});
      ASSERT_EQ(mapped.hits, want.hits)
          << "round " << round << " window " << window << " read after " << read_after;
      ASSERT_EQ(mapped.lines, want.lines)
          << "round " << round << " window " << window << " read after " << read_after;
    }
  }
  EXPECT_GT(with_hits, 100);  // the logs do carry the name
}

TEST_P(ScanPaths, NextHitEdges) {
  const std::string name = "Al Vorquist";
  const std::string x = std::string(300, 'x');
  const std::string big = std::string(3000, 'b');
  const std::string cases[] = {
      "",
      "Al Vorquist",
      "Al Vorquist\r\n",
      "\r\n\r\nAl Vorquist\r\r",
      "a\x1a"
      "Al Vorquist\r\n",
      "Al Vorquist\x1a\r\nAl Vorquist",
      "Al Vorq\x1auist",
      x + "Al Vorquist\r\nAl Vorquist",
      std::string(244, 'x') + "Al Vorquist\r\n" + std::string(245, 'x') + "Al Vorquist",
      big + "Al Vorquist\r\nAl Vorquist" + big + "\r\n" + "Al Vorquist" + big,
      "Al Vorquist" + big + "\x1a" + "\r\nAl Vorquist",
      big + "\r" + "\nAl Vorquist\n",
  };
  for (const std::string& log : cases) {
    const Found want = scan_plainly(log, name);
    const Found got = scan_with_reader(log, name, GetParam(), kMinHitBuffer);
    EXPECT_EQ(got.hits, want.hits) << log;
    EXPECT_EQ(got.lines, want.lines) << log;
    for (const unsigned read_after : {0u, 1u}) {
      const Found mapped = scan_with_reader(log, name, GetParam(), kMinHitBuffer, {1, read_after});
      EXPECT_EQ(mapped.hits, want.hits) << log << " read after " << read_after;
      EXPECT_EQ(mapped.lines, want.lines) << log << " read after " << read_after;
    }
  }
}

std::string path_name(const ::testing::TestParamInfo<ScanPath>& info) {
  return scan_path_name(info.param);
}

INSTANTIATE_TEST_SUITE_P(EveryPath, ScanPaths, ::testing::ValuesIn(available_scan_paths()),
                         path_name);

TEST(ScanPaths, TheVectorPathsAreThereWhereTheProcessorHasThem) {
  const std::vector<ScanPath> paths = available_scan_paths();
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.front(), ScanPath::kPortable);
#if defined(__SSE2__)
  EXPECT_NE(std::find(paths.begin(), paths.end(), ScanPath::kSse2), paths.end());
#endif
  EXPECT_EQ(default_scan_path(), paths.back());
}

}  // namespace
}  // namespace tx
