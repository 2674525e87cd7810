// The line reader against the plain reference split, with buffers of every
// size from 1 to 300 bytes so that lines, CR LF pairs and Ctrl-Z marks fall
// on every seam. The first byte of the input picks the buffer size.
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "log_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t cap = 1 + data[0] % 300u;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::vector<txfuzz::RefLine> want = txfuzz::reference_lines(bytes);
  std::vector<char> buf(cap);

  // Line by line.
  tx::LogReader r;
  tx::attach_reader(r, txfuzz::memory_log(bytes), buf.data(), buf.size());
  std::size_t i = 0;
  tx::LogLine line;
  while (tx::next_line(r, line)) {
    FUZZ_CHECK(i < want.size());
    FUZZ_CHECK(line.offset == want[i].offset);
    if (line.cut) {
      FUZZ_CHECK(want[i].text.size() >= cap);
      FUZZ_CHECK(line.text == std::string_view(want[i].text).substr(0, cap));
      FUZZ_CHECK(tx::finish_cut_line(r) == want[i].text.size());
    } else {
      FUZZ_CHECK(line.text == want[i].text);
    }
    ++i;
  }
  FUZZ_CHECK(i == want.size());

  // READLOGLINE gives the first 255 bytes of each.
  if (cap >= 255) {
    tx::attach_reader(r, txfuzz::memory_log(bytes), buf.data(), buf.size());
    tx::ShortString BUFF;
    i = 0;
    while (tx::READLOGLINE(r, BUFF)) {
      FUZZ_CHECK(i < want.size());
      FUZZ_CHECK(BUFF.view() == std::string_view(want[i].text).substr(0, 255));
      ++i;
    }
    FUZZ_CHECK(i == want.size());
  }

  // Blocks hold whole lines, and every line has its place in one.
  tx::attach_reader(r, txfuzz::memory_log(bytes), buf.data(), buf.size());
  tx::LogBlock block;
  std::uint64_t counted = 0;
  i = 0;
  while (tx::next_block(r, block)) {
    counted += tx::count_lines(block);
    if (block.cut) {
      FUZZ_CHECK(i < want.size() && want[i].text.size() >= cap);
      FUZZ_CHECK(block.text == std::string_view(want[i].text).substr(0, cap));
      ++i;
      continue;
    }
    for (const txfuzz::RefLine& l : txfuzz::reference_lines(block.text)) {
      FUZZ_CHECK(i < want.size() && l.text == want[i].text);
      const tx::LineBounds b =
          tx::line_around(block.text, l.offset + (l.text.empty() ? 0 : l.text.size() - 1));
      if (!l.text.empty()) FUZZ_CHECK(b.start == l.offset && b.end == l.offset + l.text.size());
      ++i;
    }
  }
  FUZZ_CHECK(i == want.size());
  FUZZ_CHECK(counted == want.size());
  return 0;
}
