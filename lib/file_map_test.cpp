// Mapped windows of a log, and a log that shrinks while a window of it is
// mapped: the run goes on, with the bytes that are still there. Where the
// system refuses to shrink a mapped file (Windows), the log stays whole.
#include "file_map.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "file.h"
#include "files.h"
#include "log_file_fixture.h"
#include "log_search.h"
#include "reference_lines.h"
#include "temp_dir.h"

namespace tx {
namespace {

using txtest::reference_lines;
using txtest::TempDir;
using txtest::write_file;

// Shrinks the file at path to size; false where the system refuses.
bool shrink(const std::string& path, std::uint64_t size) {
  std::error_code ec;
  std::filesystem::resize_file(path, size, ec);
  return !ec;
}

TEST(FileMap, AWindowHoldsTheFilesBytes) {
  TempDir dir;
  const std::string path = dir.file("log");
  std::string bytes;
  while (bytes.size() < 2 * map_alignment() + 5000)
    bytes += static_cast<char>('a' + bytes.size() % 26);
  write_file(path, bytes);
  const Handle h = open_log(path, Accept::kAnyFile);
  std::uint64_t size = 0;
  ASSERT_TRUE(mappable_size(h, size));
  EXPECT_EQ(size, bytes.size());
  const std::uint64_t from = map_alignment();
  MapWindow w;
  ASSERT_TRUE(map_window(h, from, 1000, w));
  EXPECT_EQ(std::string(w.data, w.size), bytes.substr(static_cast<std::size_t>(from), 1000));
  unmap_window(w);
  EXPECT_EQ(w.data, nullptr);
  close_file(h, kCloseLog);
}

TEST(FileMap, BytesLostToAShrinkReadAsZeros) {
  // Set by a build whose emulator cannot deliver that bus error (see
  // CMakePresets.json).
  if (const char* why = std::getenv("TX_TEST_NO_MAPPED_SHRINK")) GTEST_SKIP() << why;
  TempDir dir;
  const std::string path = dir.file("log");
  const std::size_t n = 16 * static_cast<std::size_t>(map_alignment());
  write_file(path, std::string(n, 'a'));
  const Handle h = open_log(path, Accept::kAnyFile);
  MapWindow w;
  ASSERT_TRUE(map_window(h, 0, n, w));
  const std::size_t kept = 3 * static_cast<std::size_t>(map_alignment()) + 100;
  const bool shrunk = shrink(path, kept);
  // Every byte is read; without the handler this would end the process.
  std::size_t letters = 0;
  std::size_t zeros = 0;
  for (std::size_t i = 0; i < n; ++i) (w.data[i] == 'a' ? letters : zeros) += 1;
  std::size_t lost = 0;
  if (shrunk) {
    EXPECT_EQ(letters, kept);
    EXPECT_EQ(zeros, n - kept);
    EXPECT_TRUE(window_lost_bytes(lost));
    // The first page wholly past the new end.
    EXPECT_EQ(lost, 4 * map_alignment());
  } else {
    EXPECT_EQ(letters, n);
  }
  EXPECT_FALSE(window_lost_bytes(lost));  // the mark is given once
  unmap_window(w);
  close_file(h, kCloseLog);
}

// A log of many lines, at least size bytes, the user's name in every seventh.
std::string many_lines(std::size_t size) {
  std::string log;
  for (int i = 0; log.size() < size; ++i) {
    log += "12-Mar-94 14:05 C:\\FILES\\GAME" + std::to_string(i) + ".ZIP - ";
    log += i % 7 == 0 ? "Al Vorquist" : "Bob Smith";
    log += "\r\n";
  }
  return log;
}

TEST(FileMap, ALogThatShrinksDuringTheScanEndsAtItsNewSize) {
  // Set by a build whose emulator cannot deliver that bus error (see
  // CMakePresets.json).
  if (const char* why = std::getenv("TX_TEST_NO_MAPPED_SHRINK")) GTEST_SKIP() << why;
  const std::string name = "Al Vorquist";
  const std::size_t window = static_cast<std::size_t>(map_alignment()) * 4;
  const std::string log = many_lines(8 * window);
  // Where the log is cut, after the scan's tenth line with the name: inside
  // the window being read, just behind it, far behind it, at a line end and
  // inside a line.
  const struct {
    const char* what;
    std::size_t after_hit;
  } cases[] = {
      {"within the window", 200},
      {"a window further", window + 1},
      {"far further", 5 * window + 17},
      {"at a line end", 0},
  };
  for (const auto& c : cases) {
    LogFileSearch file(log, kMinHitBuffer, window);
    LogSearch& r = file.search();
    ASSERT_TRUE(search_mapped(r)) << c.what;
    count_lines(r);
    const TextFinder f = make_finder(name);
    LogHit hit;
    std::vector<std::uint64_t> got;
    for (int i = 0; i < 10 && next_hit(r, f, hit); ++i) got.push_back(hit.offset);
    ASSERT_EQ(got.size(), 10u);
    // Just behind the tenth line's end, and the further bytes of a case.
    const std::size_t line_end = log.find("\r\n", static_cast<std::size_t>(got.back())) + 2;
    const std::size_t kept = line_end + c.after_hit;
    const std::string left = shrink(file.path(), kept) ? log.substr(0, kept) : log;
    while (next_hit(r, f, hit)) got.push_back(hit.offset);
    std::vector<std::uint64_t> want;
    for (const auto& line : reference_lines(left))
      if (line.text.find(name) != std::string::npos) want.push_back(line.offset);
    EXPECT_EQ(got, want) << c.what;
    EXPECT_EQ(take_lines(r), reference_lines(left).size()) << c.what;
  }
}

}  // namespace
}  // namespace tx
