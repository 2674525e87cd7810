// The path strip, three ways: the whole-line scan, the piecewise scan with
// seams chosen by the input, and the plain reference of the rule;
// and the input as a run of lines, stripped on every path.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "reference_strip.h"
#include "strip.h"

using txtest::reference_strip;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned piece = 1 + data[0] % 64u;
  const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string want = reference_strip(line);

  const std::size_t cut = tx::strip_cut(line);
  const std::string whole = cut == 0 ? line : line.substr(0, 16) + line.substr(cut);
  FUZZ_CHECK(whole == want);

  tx::StripScan scan;
  for (std::size_t at = 0; at < line.size(); at += piece)
    tx::strip_feed(scan, std::string_view(line).substr(at, piece));
  FUZZ_CHECK(tx::strip_cut(scan, line.size()) == cut);

  // The same bytes as a run of lines, stripped whole on every path: each
  // line ends at a CR, an LF right after it belongs to its end. A run of
  // the reader's never holds a Ctrl-Z.
  const std::string run = line.substr(0, line.find('\x1a'));
  std::string want_run;
  const std::vector<txfuzz::RefLine> lines = txfuzz::reference_lines(run);
  for (const txfuzz::RefLine& l : lines) want_run += reference_strip(l.text) + "\r\n";
  for (const tx::StripPath path : {tx::StripPath::kPortable, tx::best_strip_path()}) {
    std::vector<char> out(want_run.size() + tx::kStripSlack);
    const tx::StrippedLines s = tx::strip_lines(run, out.data(), out.size(), path);
    FUZZ_CHECK(s.taken == run.size() && s.lines == lines.size());
    FUZZ_CHECK(std::string_view(out.data(), s.written) == want_run);
  }

  tx::ShortString BUFF(line);
  tx::STRIP(BUFF);
  FUZZ_CHECK(BUFF.view() == std::string_view(reference_strip(line.substr(0, 255))).substr(0, 255));
  return 0;
}
