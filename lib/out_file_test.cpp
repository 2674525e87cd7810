#include "out_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file.h"
#include "files.h"
#include "site.h"
#include "temp_dir.h"

namespace tx {
namespace {

using txtest::TempDir;
using txtest::write_file;

constexpr Site kSite{0x00FF, 0x0001};

// Bytes that differ from place to place, so that a piece compared at the
// wrong offset differs too.
std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

// In compare mode nothing is written: the bytes, given in lines, in pieces
// and in one write larger than the buffer, are compared with what the file
// holds at their place, past the 64 KiB read at a time.
TEST(OutFile, CompareModeTellsWhetherTheFileHoldsTheBytes) {
  // 100 lines of 998 bytes and their CR LF, then bytes that are no lines.
  std::string bytes;
  for (std::size_t i = 0; i < 100; ++i) bytes += pattern(998 + i).substr(i) + "\r\n";
  bytes += pattern(200 * 1024);
  std::string one_differs = bytes;
  one_differs[200 * 1024 + 3] ^= 1;
  struct Case {
    const char* what;
    std::string file;
    bool differs;
  } cases[] = {
      {"the same bytes", bytes, false},
      {"the same bytes and more behind them", bytes + "tail", false},
      {"one byte past 64 KiB differs", one_differs, true},
      {"a line end differs",
       bytes.substr(0, 5 * 1000 + 998) + "\n\n" + bytes.substr(5 * 1000 + 1000), true},
      {"the file ends 100 KiB early", bytes.substr(0, 200 * 1024), true},
      {"the file ends one byte early", bytes.substr(0, bytes.size() - 1), true},
      {"an empty file", "", true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file(dir.file("f"), c.file);
    const Handle h = open_log(dir.file("f"), Accept::kRegularFileOnly);
    ASSERT_NE(h, kNoHandle) << c.what;
    std::vector<char> buf(8 * 1024);
    OutFile f;
    attach_out(f, h, buf.data(), buf.size(), kSite, kSite);
    f.compare = true;
    // The lines, then pieces, then the rest at once.
    std::size_t at = 0;
    for (int i = 0; i < 100; ++i, at += 1000)
      write_line(f, std::string_view(bytes).substr(at, 998));
    for (; at < 150 * 1024; at += 333) write_bytes(f, std::string_view(bytes).substr(at, 333));
    write_bytes(f, std::string_view(bytes).substr(at));
    flush_out(f);
    EXPECT_EQ(f.differs, c.differs) << c.what;
    EXPECT_EQ(f.written, bytes.size()) << c.what;
    close_out(f);
    EXPECT_EQ(txtest::read_file(dir.file("f")), c.file) << c.what << ": compare mode wrote";
  }
}

}  // namespace
}  // namespace tx
