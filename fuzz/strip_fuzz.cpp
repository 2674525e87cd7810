// The path strip, three ways: the whole-line scan, the piecewise scan with
// seams chosen by the input, and a plain model of the rule written here.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "strip.h"

namespace {

// Bytes 17 up to the last backslash of the file specification go, the
// specification ending before the first " -" from byte 17 on; without a
// backslash at byte 19 or later only bytes 17 and 18 go. Only for lines of
// 18 bytes or more with ":" at byte 18. Returns the kept line.
std::string model(const std::string& line) {
  if (line.size() < 18 || line[17] != ':') return line;
  std::size_t end = line.size();
  for (std::size_t i = 16; i + 1 < line.size(); ++i)
    if (line[i] == ' ' && line[i + 1] == '-') {
      end = i;
      break;
    }
  std::size_t cut = 18;
  for (std::size_t i = end; i > 18; --i)
    if (line[i - 1] == '\\') {
      cut = i;
      break;
    }
  return line.substr(0, 16) + line.substr(cut);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned piece = 1 + data[0] % 64u;
  const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string want = model(line);

  const std::size_t cut = tx::strip_cut(line);
  const std::string whole = cut == 0 ? line : line.substr(0, 16) + line.substr(cut);
  FUZZ_CHECK(whole == want);

  tx::StripScan scan;
  for (std::size_t at = 0; at < line.size(); at += piece)
    tx::strip_feed(scan, std::string_view(line).substr(at, piece));
  FUZZ_CHECK(tx::strip_cut(scan, line.size()) == cut);

  tx::ShortString BUFF(line);
  tx::STRIP(BUFF);
  FUZZ_CHECK(BUFF.view() == std::string_view(model(line.substr(0, 255))).substr(0, 255));
  return 0;
}
