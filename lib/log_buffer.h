// The bytes of a log as a reader holds them, shared by the line reader
// (line_reader.h) and the search (log_search.h), and used by nothing else:
// a buffer (the caller's, or a window mapped from the file), the place read
// up to in it, and what the bytes passed so far told of the line being
// passed and of the log's end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "handle.h"
#include "log_line.h"

namespace tx {

// How the last line that was passed ended.
enum class LineEnd {
  kCRLF,
  kLoneCR,  // a CR without an LF behind it (also a CR at the end of the log)
  kNone,    // the end of the log, or a Ctrl-Z
};

struct LogBuffer {
  Handle file = kNoHandle;
  char* buf = nullptr;
  std::size_t cap = 0;
  std::size_t pos = 0;           // next unread byte
  std::size_t end = 0;           // end of the bytes read into buf (or the Ctrl-Z)
  std::uint64_t buf_offset = 0;  // file offset of buf[0]
  bool at_eof = false;           // the file gave no more bytes, or a Ctrl-Z was found
  bool ctrlz = false;            // the log ended at a Ctrl-Z
  std::uint64_t ctrlz_offset = 0;
  bool skip_lf = false;   // the last line ended in a CR at the end of the data read
  bool skipping = false;  // inside the rest of a line longer than the buffer
  LineEnd last_end = LineEnd::kNone;
};

// A buffer of cap bytes at buf over the log h, with nothing read yet.
inline LogBuffer buffer_over(Handle h, char* buf, std::size_t cap) {
  LogBuffer b;
  b.file = h;
  b.buf = buf;
  b.cap = cap;
  return b;
}

// The log ends at the Ctrl-Z at index z.
void end_at_ctrlz(LogBuffer& b, std::size_t z);

// Consumes the line end that starts with the CR at index cr.
void consume_line_end(LogBuffer& b, std::size_t cr);

// Moves the unread bytes to the front of the buffer, for a read behind them;
// returns by how many bytes they moved.
std::size_t drop_read_bytes(LogBuffer& b);

// True when no more of the line that starts at index start fits in the
// buffer: it fills all of it. A mapped window's first page holds bytes in
// front of pos that are not the line's.
inline bool fills_buffer(const LogBuffer& b, std::size_t start, std::uint64_t first_page) {
  return b.end == b.cap && start < first_page;
}

// What a reader does next on its way to the next line start
// (toward_line_start).
enum class ToLineStart {
  kThere,     // a line starts at pos, with at least one byte buffered
  kEnded,     // the log has ended
  kRead,      // all bytes buffered are passed: read on
  kSkipRest,  // pos is inside the rest of a line longer than the buffer: skip it
};

// Takes the steps toward the next line start that need no reading: the LF
// of a line end that a read cut off is passed. Returns what the reader must
// do before it calls again (read on, or pass over the rest of a long line as
// far as it is read), or that a line starts at pos, or that the log has
// ended.
inline ToLineStart toward_line_start(LogBuffer& b) {
  for (;;) {
    if (b.pos == b.end) {
      if (b.at_eof) {
        // A long line that runs to the end of the file ends with it; text
        // the file may still grow by starts a line of its own.
        if (b.skipping) b.last_end = LineEnd::kNone;
        b.skipping = false;
        return ToLineStart::kEnded;
      }
      return ToLineStart::kRead;
    }
    if (b.skip_lf) {
      b.skip_lf = false;
      if (b.buf[b.pos] == kLF) {
        ++b.pos;
        b.last_end = LineEnd::kCRLF;
      }
      continue;
    }
    if (b.skipping) return ToLineStart::kSkipRest;
    return ToLineStart::kThere;
  }
}

}  // namespace tx
