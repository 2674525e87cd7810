#include "line_reader.h"

#include <algorithm>

#include "byte_scan.h"
#include "file.h"

namespace tx {
namespace {

// Reads once behind the unread bytes, with the bytes read cut at a Ctrl-Z,
// after which the file is not read any further; at_eof once the file gives
// no more.
void fill(LineReader& s) {
  LogBuffer& b = s.b;
  if (b.at_eof) return;
  drop_read_bytes(b);
  std::size_t n = 0;
  if (!s.at_offsets) {
    n = read_some(b.file, b.buf + b.end, b.cap - b.end, kReadLog);
  } else if (const std::uint64_t at = b.buf_offset + b.end; at < s.limit) {
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(b.cap - b.end, s.limit - at));
    n = read_at(b.file, b.buf + b.end, want, at, kReadLog);
  }
  s.seen = std::max(s.seen, b.buf_offset + b.end + n);
  if (n == 0) {
    b.at_eof = true;
    return;
  }
  if (const char* z = find_byte(b.buf + b.end, n, kCtrlZ)) {
    end_at_ctrlz(b, static_cast<std::size_t>(z - b.buf));
    return;
  }
  b.end += n;
}

// The rest of a cut line: its length is counted.
void skip_rest(LineReader& s) {
  LogBuffer& b = s.b;
  const char* cr = find_byte(b.buf + b.pos, b.end - b.pos, kCR);
  if (cr == nullptr) {
    s.cut_length += b.end - b.pos;
    b.pos = b.end;
    return;
  }
  const auto at = static_cast<std::size_t>(cr - b.buf);
  s.cut_length += at - b.pos;
  b.skipping = false;
  consume_line_end(b, at);
}

// Passes what stands between the reader and the next line start, reading on
// as it needs; false when the log has ended.
bool skip_to_line_start(LineReader& s) {
  for (;;) {
    switch (toward_line_start(s.b)) {
      case ToLineStart::kThere:
        return true;
      case ToLineStart::kEnded:
        return false;
      case ToLineStart::kRead:
        fill(s);
        break;
      case ToLineStart::kSkipRest:
        skip_rest(s);
        break;
    }
  }
}

// The whole buffer holds one line, without its end in sight.
bool fills_all(const LogBuffer& b) { return fills_buffer(b, b.pos, 1); }

// The buffer's worth of a line longer than it is given out; the rest is
// skipped, or read in pieces.
void cut_line(LineReader& s) {
  s.b.pos = s.b.end;
  s.b.skipping = true;
  s.cut_length = s.b.cap;
}

}  // namespace

void attach_reader(LineReader& r, Handle h, char* buf, std::size_t cap) {
  r = LineReader{};
  r.b = buffer_over(h, buf, cap);
}

void attach_reader_at_offsets(LineReader& r, Handle h, char* buf, std::size_t cap) {
  attach_reader(r, h, buf, cap);
  r.at_offsets = true;
}

bool next_line(LineReader& s, LogLine& line) {
  LogBuffer& b = s.b;
  // Mostly the next line simply starts at pos.
  if ((b.pos == b.end || b.skip_lf || b.skipping) && !skip_to_line_start(s)) return false;
  std::size_t scanned = b.pos;
  for (;;) {
    if (const char* cr = find_byte(b.buf + scanned, b.end - scanned, kCR)) {
      const auto at = static_cast<std::size_t>(cr - b.buf);
      if (at + 1 == b.end && !b.at_eof && !fills_all(b)) {
        // Whether an LF follows is in the bytes not read yet.
        const std::size_t before = b.pos;
        fill(s);
        scanned = at - before;
        continue;
      }
      if (at + 1 == b.end && b.at_eof && s.whole_lines && !b.ctrlz) return false;
      line = {std::string_view(b.buf + b.pos, at - b.pos), b.buf_offset + b.pos, false};
      consume_line_end(b, at);
      return true;
    }
    if (b.at_eof) {
      if (s.whole_lines && !b.ctrlz) return false;
      line = {std::string_view(b.buf + b.pos, b.end - b.pos), b.buf_offset + b.pos, false};
      b.pos = b.end;
      b.last_end = LineEnd::kNone;
      return true;
    }
    if (fills_all(b)) {
      line = {std::string_view(b.buf, b.cap), b.buf_offset, true};
      cut_line(s);
      return true;
    }
    // Everything from pos to end has been searched; only new bytes need to be.
    const std::size_t searched = b.end - b.pos;
    fill(s);
    scanned = b.pos + searched;
  }
}

std::uint64_t finish_cut_line(LineReader& r) {
  skip_to_line_start(r);
  return r.cut_length;
}

void settle_line_end(LineReader& r) { skip_to_line_start(r); }

bool next_piece(LineReader& s, std::string_view& piece) {
  LogBuffer& b = s.b;
  for (;;) {
    if (!b.skipping || (b.pos == b.end && b.at_eof)) {
      skip_to_line_start(s);
      return false;
    }
    if (b.pos == b.end) {
      fill(s);
      continue;
    }
    const char* cr = find_byte(b.buf + b.pos, b.end - b.pos, kCR);
    piece = std::string_view(b.buf + b.pos,
                             static_cast<std::size_t>((cr ? cr : b.buf + b.end) - (b.buf + b.pos)));
    skip_rest(s);
    if (!piece.empty()) return true;
  }
}

void restart_reader(LineReader& r, ReadPlace at) {
  LogBuffer& b = r.b;
  b.buf_offset = at.offset;
  b.pos = b.end = 0;
  b.at_eof = b.ctrlz = b.skipping = false;
  b.skip_lf = at.after_cr;
}

bool next_block(LineReader& s, LogBlock& block) {
  LogBuffer& b = s.b;
  if (!skip_to_line_start(s)) return false;
  for (;;) {
    if (const char* cr = find_last_byte(b.buf + b.pos, b.end - b.pos, kCR)) {
      auto at = static_cast<std::size_t>(cr - b.buf);
      if (s.whole_lines && at + 1 == b.end && !b.ctrlz) {
        // The last line's CR ends the bytes read, and its LF may follow: the
        // lines in front of it go, and it waits for what the file has next.
        if (const char* before = find_last_byte(b.buf + b.pos, at - b.pos, kCR)) {
          at = static_cast<std::size_t>(before - b.buf);
        } else if (b.at_eof) {
          return false;
        } else if (!fills_all(b)) {
          fill(s);
          continue;
        }
      }
      block = {std::string_view(b.buf + b.pos, at + 1 - b.pos), b.buf_offset + b.pos, false};
      consume_line_end(b, at);
      return true;
    }
    if (b.at_eof) {
      if (s.whole_lines && !b.ctrlz) return false;
      block = {std::string_view(b.buf + b.pos, b.end - b.pos), b.buf_offset + b.pos, false};
      b.pos = b.end;
      return true;
    }
    if (fills_all(b)) {
      block = {std::string_view(b.buf, b.cap), b.buf_offset, true};
      cut_line(s);
      return true;
    }
    fill(s);
  }
}

const char* buffered(const LineReader& r, std::uint64_t from, std::size_t n) {
  const LogBuffer& b = r.b;
  if (from < b.buf_offset || from + n > b.buf_offset + b.end) return nullptr;
  return b.buf + (from - b.buf_offset);
}

bool READLOGLINE(LineReader& r, ShortString& BUFF) {
  LogLine line;
  if (!next_line(r, line)) return false;
  BUFF.assign(line.text);
  return true;
}

}  // namespace tx
