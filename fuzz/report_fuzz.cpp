// A whole TX_VIEW run on a fuzzed log and a fuzzed name, in-process. The
// input is the name, a NUL byte, then the log. The report is checked against
// what a plain model says: one row for each line that carries the name in
// its first 255 bytes, the count under each table, CR LF after every line,
// and the coloured report equal to the plain one once the colour sequences
// are taken out of both. The run is made on every scan path the machine
// has, and every path must give the same bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "program.h"
#include "text_scan.h"
#include "tx_view.h"

namespace {

std::string dir() {
  static const std::string d = [] {
    char tmpl[] = "/tmp/report-fuzz-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    return std::string(tmpl);
  }();
  return d;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Removes every ESC [ ... m sequence.
std::string without_colour(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) ++j;
      if (j < s.size() && s[j] == 'm') {
        i = j;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::size_t count(const std::string& hay, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1))
    ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tx::start_program();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  if (nul == std::string::npos || nul > 60) return 0;
  const std::string name_arg = input.substr(0, nul);
  const std::string log = input.substr(nul + 1);

  // The user's name as the command line makes it: words joined by spaces.
  std::string name;
  for (std::size_t i = 0; i < name_arg.size();) {
    while (i < name_arg.size() && static_cast<unsigned char>(name_arg[i]) <= 0x20) ++i;
    std::size_t j = i;
    while (j < name_arg.size() && static_cast<unsigned char>(name_arg[j]) > 0x20) ++j;
    if (j > i) name += (name.empty() ? "" : " ") + name_arg.substr(i, j - i);
    i = j;
  }
  if (name.empty()) return 0;

  const std::string log_path = dir() + "/LOG";
  {
    std::ofstream out(log_path, std::ios::binary | std::ios::trunc);
    out << log;
  }
  std::string first_asc;
  std::string first_ans;
  bool first = true;
  for (const tx::ScanPath path : tx::available_scan_paths()) {
    tx::choose_scan_path(path);
    const std::string text_dir = dir();
    const std::vector<std::string_view> args = {text_dir, log_path, log_path, name_arg};
    FUZZ_CHECK(tx::view::run(args) == 0);
    FUZZ_CHECK(tx::view::USERNAME.view() == name);

    std::size_t rows = 0;
    for (const txfuzz::RefLine& l : txfuzz::reference_lines(log))
      if (l.text.substr(0, 255).find(name) != std::string::npos) ++rows;

    const std::string asc = slurp(dir() + "/TX_VIEW.ASC");
    const std::string ans = slurp(dir() + "/TX_VIEW.ANS");
    FUZZ_CHECK(asc.size() >= 5 && asc.substr(asc.size() - 5) == "\xEC\x01\n\r\n");
    const std::string up = "Number of uploaded files: " + std::to_string(rows) + "\n\r\n";
    const std::string down = "Number of downloaded files: " + std::to_string(rows) + "\n\r\n";
    FUZZ_CHECK(asc.find(up) != std::string::npos);
    FUZZ_CHECK(asc.find(down) != std::string::npos);
    // Rows stand between the separator rule and the bottom rule of each table.
    const std::string b4 = std::string(13, ' ') + "\xC3";
    const std::string b5 = std::string(13, ' ') + "\xD4";
    const std::size_t up_rows_at = asc.find("\r\n", asc.find(b4)) + 2;
    const std::size_t up_end = asc.find("\r\n" + b5, up_rows_at - 2);
    std::size_t lines_between = count(asc.substr(up_rows_at, up_end + 2 - up_rows_at), "\r\n");
    FUZZ_CHECK(lines_between == rows);
    FUZZ_CHECK(without_colour(ans) == without_colour(asc));
    if (first) {
      first_asc = asc;
      first_ans = ans;
      first = false;
    }
    FUZZ_CHECK(asc == first_asc && ans == first_ans);
  }
  return 0;
}
