/*
 * Updates a LogBuffer's indexes and flags as the log ends, a line end is passed or unread bytes
 * move to the front.
 */
#include "log_buffer.h"

#include <cstring>

namespace tx {

void end_at_ctrlz(LogBuffer& b, std::size_t z) {
  b.end = z;
  b.at_eof = true;
  b.ctrlz = true;
  b.ctrlz_offset = b.buf_offset + z;
}

void consume_line_end(LogBuffer& b, std::size_t cr) {
  b.pos = cr + 1;
  b.last_end = LineEnd::kLoneCR;
  if (b.pos < b.end) {
    if (b.buf[b.pos] == kLF) {
      ++b.pos;
      b.last_end = LineEnd::kCRLF;
    }
  } else {
    // reach_line_start checks for the LF once more bytes are in.
    b.skip_lf = true;
  }
}

std::size_t drop_read_bytes(LogBuffer& b) {
  const std::size_t dropped = b.pos;
  if (dropped > 0) {
    const std::size_t keep = b.end - b.pos;
    // Ranges may overlap: with pos 10 and end 100, 90 bytes move down by 10.
    std::memmove(b.buf, b.buf + b.pos, keep);
    b.buf_offset += dropped;
    b.pos = 0;
    b.end = keep;
  }
  return dropped;
}

}  // namespace tx
