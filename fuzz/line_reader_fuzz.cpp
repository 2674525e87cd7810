// The line reader against the plain reference split, with buffers of every
// size from 1 to 300 bytes so that lines, CR LF pairs and Ctrl-Z marks fall
// on every seam. The first byte of the input picks the buffer size. The
// search for lines that carry a text (next_hit) is checked too, on every scan
// path, with buffers from its smallest size up and a text made of the
// input's letters.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "line_reader.h"
#include "log_search.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t cap = 1 + data[0] % 300u;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::vector<txfuzz::RefLine> want = txfuzz::reference_lines(bytes);
  std::vector<char> buf(cap);

  // Line by line.
  tx::LineReader r;
  attach_reader(r, txfuzz::memory_log(bytes), buf.data(), buf.size());
  std::size_t i = 0;
  tx::LogLine line;
  while (next_line(r, line)) {
    FUZZ_CHECK(i < want.size());
    FUZZ_CHECK(line.offset == want[i].offset);
    if (line.cut) {
      FUZZ_CHECK(want[i].text.size() >= cap);
      FUZZ_CHECK(line.text == std::string_view(want[i].text).substr(0, cap));
      FUZZ_CHECK(finish_cut_line(r) == want[i].text.size());
    } else {
      FUZZ_CHECK(line.text == want[i].text);
    }
    ++i;
  }
  FUZZ_CHECK(i == want.size());

  // READLOGLINE gives the first 255 bytes of each.
  if (cap >= 255) {
    attach_reader(r, txfuzz::memory_log(bytes), buf.data(), buf.size());
    tx::ShortString BUFF;
    i = 0;
    while (tx::READLOGLINE(r, BUFF)) {
      FUZZ_CHECK(i < want.size());
      FUZZ_CHECK(BUFF.view() == std::string_view(want[i].text).substr(0, 255));
      ++i;
    }
    FUZZ_CHECK(i == want.size());
  }

  // The reader's side of reading a log that grows (copy_fuzz.cpp drives
  // the copy itself): whole lines only, from offsets, up to a limit that
  // stands anywhere (the log's end at the first look), then on from where
  // the first pass stopped to the real end; the rest of a cut line comes in
  // pieces. Together the two passes give every line once.
  // read_pass reads one pass, checking the lines against want from i on,
  // and keeps where the copy stands in done.
  const std::size_t limit = size < 3 ? bytes.size() : (bytes.size() * data[1]) / 255u;
  tx::ReadPlace done;
  bool holding = false;
  const auto read_as_copy = [&](auto&& read_pass) {
    attach_reader_at_offsets(r, txfuzz::memory_log(bytes), buf.data(), buf.size());
    done = {};
    i = 0;
    for (int pass = 0; pass < 2 && !ended_at_ctrlz(r); ++pass) {
      set_read_limit(r, pass == 0 ? limit : bytes.size());
      holding = pass == 0;
      hold_back_last_line(r, holding);
      restart_reader(r, done);
      read_pass();
    }
    FUZZ_CHECK(i == want.size());
  };
  // The rest of a cut line, appended to text; false when the line is held
  // back for the next pass.
  const auto rest_of_cut_line = [&](std::string& text) {
    std::string_view piece;
    while (next_piece(r, piece)) text += piece;
    return !(holding && last_end(r) == tx::LineEnd::kNone && !ended_at_ctrlz(r));
  };

  // Line by line, each line end as it stands in the bytes.
  const auto ending = [&](const txfuzz::RefLine& l) {
    const std::size_t at = l.offset + l.text.size();
    const std::size_t z = bytes.find('\x1a');
    if (at >= bytes.size() || bytes[at] != '\r' || at == z) return tx::LineEnd::kNone;
    return at + 1 < bytes.size() && at + 1 != z && bytes[at + 1] == '\n' ? tx::LineEnd::kCRLF
                                                                         : tx::LineEnd::kLoneCR;
  };
  read_as_copy([&] {
    while (next_line(r, line)) {
      std::string text(line.text);
      if (line.cut && !rest_of_cut_line(text)) break;
      FUZZ_CHECK(i < want.size());
      FUZZ_CHECK(line.offset == want[i].offset && text == want[i].text);
      if (!line.cut && lf_unknown(r)) settle_line_end(r);
      // A CR at the limit has its LF, if any, beyond it: that LF comes
      // as the start of the next pass.
      const std::size_t end = want[i].offset + want[i].text.size();
      if (end + 2 <= read_limit(r) || ending(want[i]) != tx::LineEnd::kCRLF)
        FUZZ_CHECK(last_end(r) == ending(want[i]));
      done = read_place(r);
      ++i;
    }
  });

  // In blocks, split again by the reference.
  read_as_copy([&] {
    tx::LogBlock block;
    while (next_block(r, block)) {
      std::vector<std::string> texts;
      if (block.cut) {
        std::string text(block.text);
        if (!rest_of_cut_line(text)) break;
        texts.push_back(text);
      } else {
        for (const txfuzz::RefLine& l : txfuzz::reference_lines(block.text))
          texts.push_back(l.text);
      }
      for (const std::string& text : texts) {
        FUZZ_CHECK(i < want.size() && text == want[i].text);
        ++i;
      }
      done = read_place(r);
    }
  });

  // Blocks hold whole lines, and every line has its place in one.
  attach_reader(r, txfuzz::memory_log(bytes), buf.data(), buf.size());
  tx::LogBlock block;
  std::uint64_t counted = 0;
  i = 0;
  while (next_block(r, block)) {
    if (block.cut) {
      ++counted;
      FUZZ_CHECK(i < want.size() && want[i].text.size() >= cap);
      FUZZ_CHECK(block.text == std::string_view(want[i].text).substr(0, cap));
      ++i;
      continue;
    }
    for (const txfuzz::RefLine& l : txfuzz::reference_lines(block.text)) {
      FUZZ_CHECK(i < want.size() && l.text == want[i].text);
      ++counted;
      ++i;
    }
  }
  FUZZ_CHECK(i == want.size());
  FUZZ_CHECK(counted == want.size());

  // The lines that carry the text in their first 255 bytes, and the count of
  // all lines.
  std::string text;
  for (char c : bytes.substr(0, 40))
    if (c != '\r' && c != '\x1a' && text.size() < 1 + data[0] % 7u) text += c;
  if (text.empty()) return 0;
  std::vector<std::uint64_t> carrying;
  for (const txfuzz::RefLine& l : want)
    if (l.text.substr(0, 255).find(text) != std::string::npos) carrying.push_back(l.offset);
  std::vector<char> hit_buf(tx::kMinHitBuffer + data[0] % 300u);
  for (const tx::ScanPath path : tx::available_scan_paths()) {
    const tx::TextFinder f = tx::make_finder(text, path);
    tx::LogSearch search;
    attach_search(search, txfuzz::memory_log(bytes), hit_buf.data(), hit_buf.size());
    count_lines(search);
    tx::LogHit hit;
    i = 0;
    while (next_hit(search, f, hit)) {
      FUZZ_CHECK(i < carrying.size() && hit.offset == carrying[i]);
      ++i;
    }
    FUZZ_CHECK(i == carrying.size());
    FUZZ_CHECK(take_lines(search) == want.size());
  }
  return 0;
}
