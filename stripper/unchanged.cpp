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
  while (r.next_line(line)) {
    if (line.text.size() > kColonAt && line.text[kColonAt] == ':') return line.offset;
    if (line.cut) {
      r.finish_cut_line();
    } else if (r.lf_unknown()) {
      r.settle_line_end();
    }
    if (r.last_end() != LineEnd::kCRLF) return line.offset;
    progress_add(1);
    if (r.place().offset >= until) return kNone;
  }
  return r.ended_at_ctrlz() ? r.ctrlz_offset() : kNone;
}

}  // namespace

std::uint64_t first_change(Rewrite& R) {
  LineReader& r = g_in;
  r.attach_at_offsets(R.log, IBUF, sizeof IBUF);
  std::uint64_t change = kNone;
  // Whole blocks of lines at a time, as long as they need no change; the
  // block where that is not sure is looked at line by line.
  LogBlock block;
  while (change == kNone && r.next_block(block)) {
    const std::uint64_t start = block.offset;
    const std::uint64_t end = start + block.text.size();
    // The block ends behind its last CR; the LF of that line end was read
    // with it when the reader stands behind it.
    const bool lf_behind = !block.cut && r.place().offset == end + 1;
    std::uint64_t lines = 0;
    if (lf_behind && lines_unchanged(block.text.data(), block.text.size() + 1, lines)) {
      progress_add(lines);
      continue;
    }
    r.restart({start, false});
    change = first_change_in(r, end);
  }
  if (change == kNone && r.ended_at_ctrlz()) change = r.ctrlz_offset();
  R.seen = std::max(R.seen, r.seen());
  return change;
}

}  // namespace tx::clean
