// Logs past 4 GiB, on every build: 32-bit systems too must open them, read
// them to the end and rewrite them with 64-bit offsets. The logs are sparse
// files (runs of zero bytes the file system does not store), so they cost
// little disk space until TX_CLEAN writes its copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "files.h"
#include "process.h"
#include "report_bytes.h"
#include "temp_dir.h"

namespace txtest {
namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

std::string user_line(const std::string& file) {
  return "01-Jan-93 12:00 C:\\A\\" + file + " - Al\r\n";
}
std::string stripped_line(const std::string& file) {
  return "01-Jan-93 12:00 " + file + " - Al\r\n";
}

// A line of Al's at the start, one that stands across the 4 GiB mark and one
// past 5 GiB, each after a line of zero bytes ended by CR LF.
struct LargeLog {
  struct Piece {
    std::uint64_t at;  // where the line stands in the log
    std::string file;
  };
  static constexpr std::uint64_t kSecond = 4 * kGiB - 10;
  static constexpr std::uint64_t kThird = 5 * kGiB + 2;
  const Piece pieces[3] = {{0, "A.ZIP"}, {kSecond, "B.ZIP"}, {kThird, "C.ZIP"}};
  std::uint64_t size() const { return kThird + user_line("C.ZIP").size(); }

  void write(const std::string& path) const {
    { std::ofstream create(path, std::ios::binary); }
    std::filesystem::resize_file(path, size());  // zeros, not stored
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    for (const Piece& p : pieces) {
      // The line end of the line of zeros before it, then the line.
      const std::string bytes = p.at == 0 ? user_line(p.file) : "\r\n" + user_line(p.file);
      out.seekp(static_cast<std::streamoff>(p.at - (bytes.size() - user_line(p.file).size())));
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
  }
};

std::string read_at(const std::string& path, std::uint64_t at, std::size_t n) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(at));
  std::string bytes(n, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(n));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

TEST(LargeLog, TxViewReadsALogPast4GiB) {
  // Set by a build whose emulator cannot map a file past 4 GiB (see
  // CMakePresets.json).
  if (const char* why = std::getenv("TX_TEST_NO_MAPPING_PAST_4GIB")) GTEST_SKIP() << why;
  TempDir dir;
  const LargeLog log;
  log.write(dir.file("UP.LOG"));
  write_file(dir.file("DOWN.LOG"), user_line("D.ZIP"));
  std::filesystem::create_directory(dir.file("txt"));
  const RunResult r =
      run_program(TX_VIEW_PROGRAM, {dir.file("txt"), "UP.LOG", "DOWN.LOG", "Al"}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  auto row = [](const std::string& file) {
    return Row{"01-Jan-93", "12:00", file + rep(' ', 12 - file.size())};
  };
  const Reports want = expected_reports("Al", {row("A.ZIP"), row("B.ZIP"), row("C.ZIP")},
                                        {row("D.ZIP")}, TX_CREDIT_TEXT);
  EXPECT_EQ(read_file(report_path(dir.file("txt"), "TX_VIEW.ASC")), want.asc);
  EXPECT_EQ(read_file(report_path(dir.file("txt"), "TX_VIEW.ANS")), want.ans);
}

TEST(LargeLog, TxCleanRewritesALogPast4GiB) {
  TempDir dir;
  const LargeLog log;
  log.write(dir.file("UP.LOG"));
  const RunResult r = run_program(TX_CLEAN_PROGRAM, {"UP.LOG"}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  // Each of Al's lines loses its path, "C:\A\" (5 bytes); the lines of
  // zeros stay as they are.
  const std::uint64_t cut = 5;
  std::error_code ec;
  EXPECT_EQ(std::filesystem::file_size(dir.file("UP.LOG"), ec), log.size() - 3 * cut);
  std::uint64_t lost = 0;
  for (const auto& p : log.pieces) {
    const std::uint64_t at = p.at - lost;
    const std::string before = p.at == 0 ? "" : std::string(8, '\0') + "\r\n";
    const std::string want = before + stripped_line(p.file);
    EXPECT_EQ(read_at(dir.file("UP.LOG"), at - before.size(), want.size()), want)
        << p.file << " at " << at;
    lost += cut;
  }
  EXPECT_FALSE(file_exists(dir.file("TMP.LOG")));
}

}  // namespace
}  // namespace txtest
