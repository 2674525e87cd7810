// The look for the first line that a rewrite would change. A log that is
// already clean is left as it is, the same file; of any other, the lines in
// front of the first change go into the copy as they stand, by the system's
// own copy.
#include <algorithm>

#include "clean_scan.h"
#include "progress.h"
#include "rewrite.h"

namespace tx::clean {
namespace {

char IBUF[256 * 1024];
LineReader g_in;

// Line by line from the reader's place, a line start, up to until: the first
// line that changes, or kNone once the reader stands at until (or the end of
// a log without one).
std::uint64_t first_change_in(LineReader& r, std::uint64_t until) {
  LogLine line;
  while (next_line(r, line)) {
    if (line.text.size() > kColonAt && line.text[kColonAt] == ':') return line.offset;
    if (line.cut) {
      finish_cut_line(r);
    } else if (lf_unknown(r)) {
      settle_line_end(r);
    }
    if (last_end(r) != LineEnd::kCRLF) return line.offset;
    progress_add(1);
    if (read_place(r).offset >= until) return kNone;
  }
  return ended_at_ctrlz(r) ? ctrlz_offset(r) : kNone;
}

}  // namespace

std::uint64_t first_change(Rewrite& R) {
  LineReader& r = g_in;
  attach_reader_at_offsets(r, R.log, IBUF, sizeof IBUF);
  std::uint64_t change = kNone;
  // Whole blocks of lines at a time, as long as they need no change; the
  // block where that is not sure is looked at line by line.
  LogBlock block;
  while (change == kNone && next_block(r, block)) {
    const std::uint64_t start = block.offset;
    const std::uint64_t end = start + block.text.size();
    // The block ends behind its last CR; the LF of that line end was read
    // with it when the reader stands behind it.
    const bool lf_behind = !block.cut && read_place(r).offset == end + 1;
    std::uint64_t lines = 0;
    if (lf_behind && lines_unchanged(block.text.data(), block.text.size() + 1, lines)) {
      progress_add(lines);
      continue;
    }
    restart_reader(r, {start, false});
    change = first_change_in(r, end);
  }
  if (change == kNone && ended_at_ctrlz(r)) change = ctrlz_offset(r);
  R.seen = std::max(R.seen, bytes_seen(r));
  return change;
}

}  // namespace tx::clean
