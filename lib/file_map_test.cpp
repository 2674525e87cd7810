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
#include "probes.h"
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

// Windows are mapped from the system's 2 MiB grid (file_map_posix.cpp):
// windows that start and end on it, off it, and across one of its lines.
TEST(FileMap, AWindowHoldsTheFilesBytes) {
  TempDir dir;
  const std::string path = dir.file("log");
  const std::size_t grid = 2 * 1024 * 1024;
  const auto page = static_cast<std::size_t>(map_alignment());
  std::string bytes;
  while (bytes.size() < 3 * grid + 5000) bytes += static_cast<char>('a' + bytes.size() * 7 % 23);
  write_file(path, bytes);
  const struct {
    std::size_t from, size;
  } cases[] = {
      {page, 1000},
      {0, 1},
      {grid - page, 2 * page},
      {grid, 1000},
      {grid + page, grid},
      {grid, grid},
      {0, bytes.size()},
      {2 * grid, 5000},
      {grid - page, 4 * page + 17},
      {3 * grid, 5000},
  };
  const Handle h = open_log(path, Accept::kAnyFile);
  std::uint64_t size = 0;
  ASSERT_TRUE(mappable_size(h, size));
  EXPECT_EQ(size, bytes.size());
  for (const auto& c : cases) {
    // A window's offset is a multiple of map_alignment(), which the grid is.
    const std::size_t from = c.from - c.from % page;
    MapWindow w;
    ASSERT_TRUE(map_window(h, from, c.size, w)) << from << " " << c.size;
    ASSERT_EQ(w.size, c.size);
    EXPECT_EQ(std::string(w.data, w.size), bytes.substr(from, c.size)) << from << " " << c.size;
    unmap_window(w);
    EXPECT_EQ(w.data, nullptr);
  }
  close_file(h, kCloseLog);
}

// Where the file shrinks under a window, the bytes lost read as zeros, and
// the first of them is told as an offset in the window, wherever on the
// 2 MiB grid the window starts.
TEST(FileMap, BytesLostToAShrinkReadAsZeros) {
  // Set by a build whose emulator cannot deliver that bus error (see
  // CMakePresets.json).
  if (const char* why = std::getenv("TX_TEST_NO_MAPPED_SHRINK")) GTEST_SKIP() << why;
  const auto page = static_cast<std::size_t>(map_alignment());
  const std::size_t grid = 2 * 1024 * 1024;
  for (const std::size_t offset : {std::size_t{0}, page, grid - 2 * page, grid + 3 * page}) {
    TempDir dir;
    const std::string path = dir.file("log");
    const std::size_t n = 16 * page;
    write_file(path, std::string(offset, 'b') + std::string(n, 'a'));
    const Handle h = open_log(path, Accept::kAnyFile);
    MapWindow w;
    ASSERT_TRUE(map_window(h, offset, n, w));
    const std::size_t kept = 3 * page + 100;
    const bool shrunk = shrink(path, offset + kept);
    // Every byte is read; without the handler this would end the process.
    std::size_t letters = 0;
    std::size_t zeros = 0;
    for (std::size_t i = 0; i < n; ++i) (w.data[i] == 'a' ? letters : zeros) += 1;
    std::size_t lost = 0;
    if (shrunk) {
      EXPECT_EQ(letters, kept) << "at " << offset;
      EXPECT_EQ(zeros, n - kept) << "at " << offset;
      EXPECT_TRUE(window_lost_bytes(lost)) << "at " << offset;
      // The first page wholly past the new end.
      EXPECT_EQ(lost, 4 * page) << "at " << offset;
    } else {
      EXPECT_EQ(letters, n) << "at " << offset;
    }
    EXPECT_FALSE(window_lost_bytes(lost)) << "at " << offset;  // the mark is given once
    unmap_window(w);
    close_file(h, kCloseLog);
  }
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
  // Mapped all along, and read after the first window where the system
  // shows windows this small in small pages.
  for (const unsigned read_after : {0u, 1u})
    for (const auto& c : cases) {
      LogFileSearch file(log, kMinHitBuffer, {window, read_after});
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
      EXPECT_EQ(got, want) << c.what << ", read after " << read_after;
      EXPECT_EQ(take_lines(r), reference_lines(left).size())
          << c.what << ", read after " << read_after;
    }
}

// A log written 4 KiB at a time is kept in small pages: its windows show it
// where the system tells (POSIX), and the search reads it from there on,
// with a window mapped now and then to look again, finding what a plain
// split of the log finds.
TEST(FileMap, ALogKeptInSmallPagesIsReadOnceItsWindowsShowIt) {
  const std::string name = "Al Vorquist";
  const std::string log = many_lines(6 * 1024 * 1024);
  // Windows of 256 KiB, read after the second: looked at again after each
  // 2 MiB read.
  const SearchWay way{256 * 1024, 2, 4096};
  LogFileSearch file(log, 64 * 1024, way);
  LogSearch& r = file.search();
  ASSERT_TRUE(search_mapped(r));
  count_lines(r);
  const TextFinder f = make_finder(name);
  std::vector<std::uint64_t> got;
  LogHit hit;
  while (next_hit(r, f, hit)) got.push_back(hit.offset);
  std::vector<std::uint64_t> want;
  const auto lines = reference_lines(log);
  for (const auto& line : lines)
    if (line.text.find(name) != std::string::npos) want.push_back(line.offset);
  EXPECT_EQ(got, want);
  EXPECT_EQ(take_lines(r), lines.size());
  // It ended reading, not mapped.
  if (txtest::is_posix()) {
    EXPECT_FALSE(search_mapped(r));
  }
}

}  // namespace
}  // namespace tx
