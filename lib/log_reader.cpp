#include "log_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "byte_scan.h"
#include "file.h"
#include "run_error.h"

namespace tx {
namespace {

// The log ends at the Ctrl-Z at index z.
void end_at_ctrlz(LogReader& r, std::size_t z) {
  r.end = z;
  r.at_eof = true;
  r.ctrlz = true;
  r.ctrlz_offset = r.buf_offset + z;
}

// Moves the unread bytes to the front and reads once behind them; returns
// the number of bytes read, after setting at_eof when there were none.
std::size_t read_more(LogReader& r) {
  if (r.pos > 0) {
    const std::size_t keep = r.end - r.pos;
    std::memmove(r.buf, r.buf + r.pos, keep);
    r.buf_offset += r.pos;
    r.scanned = r.scanned > r.pos ? r.scanned - r.pos : 0;
    r.pos = 0;
    r.end = keep;
  }
  std::size_t n = 0;
  if (!r.at_offsets) {
    n = read_some(r.file, r.buf + r.end, r.cap - r.end, kReadLog);
  } else if (const std::uint64_t at = r.buf_offset + r.end; at < r.limit) {
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(r.cap - r.end, r.limit - at));
    n = read_at(r.file, r.buf + r.end, want, at, kReadLog);
  }
  if (n == 0) r.at_eof = true;
  r.seen = std::max(r.seen, r.buf_offset + r.end + n);
  return n;
}

// Reads more, with the bytes read cut at a Ctrl-Z, after which the file is
// not read any further.
void fill(LogReader& r) {
  if (r.at_eof) return;
  const std::size_t n = read_more(r);
  if (n == 0) return;
  if (const char* z = find_byte(r.buf + r.end, n, kCtrlZ)) {
    end_at_ctrlz(r, static_cast<std::size_t>(z - r.buf));
    return;
  }
  r.end += n;
}

// Consumes the line end that starts with the CR at index cr.
void consume_line_end(LogReader& r, std::size_t cr) {
  r.pos = cr + 1;
  r.last_end = LineEnd::kLoneCR;
  if (r.pos < r.end) {
    if (r.buf[r.pos] == kLF) {
      ++r.pos;
      r.last_end = LineEnd::kCRLF;
    }
  } else {
    r.skip_lf = true;
  }
}

// Skips what stands between the reader and the next line start: the LF of a
// line end that a read cut off, and the rest of a line longer than the
// buffer, which skip_rest passes over (as far as it is read). more reads on.
// True once a line starts at pos with at least one byte buffered; false when
// the log has ended.
template <class More, class SkipRest>
bool reach_line_start(LogReader& r, More&& more, SkipRest&& skip_rest) {
  for (;;) {
    if (r.pos == r.end) {
      if (r.at_eof) {
        // A long line that runs to the end of the file ends with it; text
        // the file may still grow by starts a line of its own.
        if (r.skipping) r.last_end = LineEnd::kNone;
        r.skipping = false;
        return false;
      }
      more(r);
      continue;
    }
    if (r.skip_lf) {
      r.skip_lf = false;
      if (r.buf[r.pos] == kLF) {
        ++r.pos;
        r.last_end = LineEnd::kCRLF;
      }
      continue;
    }
    if (r.skipping) {
      skip_rest(r);
      continue;
    }
    return true;
  }
}

// The rest of a cut line, for the line-by-line reads: its length is counted.
void skip_rest_counted(LogReader& r) {
  const char* cr = find_byte(r.buf + r.pos, r.end - r.pos, kCR);
  if (cr == nullptr) {
    r.cut_length += r.end - r.pos;
    r.pos = r.end;
    return;
  }
  const auto at = static_cast<std::size_t>(cr - r.buf);
  r.cut_length += at - r.pos;
  r.skipping = false;
  consume_line_end(r, at);
}

bool skip_to_line_start(LogReader& r) { return reach_line_start(r, fill, skip_rest_counted); }

// The next window of a mapped log: from the page that holds pos, with the
// file's size looked at again when the last window reached it.
void map_more(LogReader& r) {
  const std::uint64_t keep = r.buf_offset + r.pos;
  const std::uint64_t known_end = r.buf_offset + r.end;
  if (known_end >= r.file_size) {
    std::uint64_t size = 0;
    if (!mappable_size(r.file, size) || size <= known_end) {
      r.at_eof = true;
      return;
    }
    r.file_size = size;
  }
  const std::uint64_t start = keep - keep % map_alignment();
  const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(r.cap, r.file_size - start));
  const std::uint64_t scanned = r.buf_offset + r.scanned;
  unmap_window(r.window);
  if (!map_window(r.file, start, size, r.window)) io_error(kReadLog);
  // Only ever read through buf.
  r.buf = const_cast<char*>(r.window.data);
  r.buf_offset = start;
  r.pos = static_cast<std::size_t>(keep - start);
  r.end = size;
  r.scanned = static_cast<std::size_t>(std::max(scanned, keep) - start);
}

// For next_hit, whose reads are not searched for a Ctrl-Z as they come: the
// scan finds it.
void fill_unsearched(LogReader& r) {
  if (r.at_eof) return;
  if (r.mapped) {
    map_more(r);
    return;
  }
  r.end += read_more(r);
}

// True when no more of the line that starts at start fits in the buffer:
// it fills all of it.
bool fills_buffer(const LogReader& r, std::size_t start) {
  if (r.end != r.cap) return false;
  return r.mapped ? start < map_alignment() : start == 0;
}

// After bytes of a mapped window were read: if the file had shrunk under it,
// the log ends at the file's new size (the bytes past it read as zeros, which
// are neither line ends nor Ctrl-Z, so nothing was taken from them). True
// when that happened and the scan has to look again. Bytes lost inside the
// file are a failed read.
bool window_shrank(LogReader& r) {
  std::size_t lost = 0;
  if (!r.mapped || !window_lost_bytes(lost)) return false;
  std::uint64_t size = 0;
  if (!mappable_size(r.file, size)) size = r.buf_offset;
  if (size > r.buf_offset + lost) run_error(EIO, kReadLog);
  r.file_size = size;
  const std::uint64_t left = size > r.buf_offset ? size - r.buf_offset : 0;
  if (left < r.end) r.end = static_cast<std::size_t>(left);
  r.pos = std::min(r.pos, r.end);
  r.scanned = std::min(r.scanned, r.end);
  r.skip_lf = r.skip_lf && r.pos < r.end;
  return true;
}

// Counts the lines that end in [from, to).
void count_ends(LogReader& r, std::size_t from, std::size_t to) {
  if (r.count) r.lines += static_cast<std::uint64_t>(std::count(r.buf + from, r.buf + to, kCR));
}

// The first CR or Ctrl-Z at or after from, or end. Bytes before from hold no
// Ctrl-Z; one found here ends the log.
std::size_t line_end_from(LogReader& r, std::size_t from) {
  const char* e = find_either(r.buf + from, r.end - from, kCR, kCtrlZ);
  if (e == nullptr) return r.end;
  const auto at = static_cast<std::size_t>(e - r.buf);
  if (*e == kCtrlZ) end_at_ctrlz(r, at);
  return at;
}

// The start of the line that holds index at; pos is a line start at or
// before it.
std::size_t line_start_of(const LogReader& r, std::size_t at) {
  const char* cr = find_last_byte(r.buf + r.pos, at - r.pos, kCR);
  if (cr == nullptr) return r.pos;
  auto start = static_cast<std::size_t>(cr - r.buf) + 1;
  if (start < r.end && r.buf[start] == kLF) ++start;
  return start;
}

// The rest of a cut line, for next_hit: the line was counted and decided
// when it was cut. A Ctrl-Z in it ends the log.
void skip_rest_searched(LogReader& r) {
  const std::size_t e = line_end_from(r, r.pos);
  if (window_shrank(r)) return;
  if (e == r.end) {
    r.pos = r.end;
    return;
  }
  r.skipping = false;
  consume_line_end(r, e);
}

}  // namespace

void attach_reader(LogReader& r, Handle h, char* buf, std::size_t cap) {
  r = LogReader{};
  r.file = h;
  r.buf = buf;
  r.cap = cap;
}

bool next_line(LogReader& r, LogLine& line) {
  // Mostly the next line simply starts at pos.
  if ((r.pos == r.end || r.skip_lf || r.skipping) && !skip_to_line_start(r)) return false;
  std::size_t scanned = r.pos;
  for (;;) {
    if (const char* cr = find_byte(r.buf + scanned, r.end - scanned, kCR)) {
      const auto at = static_cast<std::size_t>(cr - r.buf);
      if (at + 1 == r.end && !r.at_eof && !(r.pos == 0 && r.end == r.cap)) {
        // Whether an LF follows is in the bytes not read yet.
        const std::size_t before = r.pos;
        fill(r);
        scanned = at - before;
        continue;
      }
      if (at + 1 == r.end && r.at_eof && r.whole_lines && !r.ctrlz) return false;
      line = {std::string_view(r.buf + r.pos, at - r.pos), r.buf_offset + r.pos, false};
      consume_line_end(r, at);
      return true;
    }
    if (r.at_eof) {
      if (r.whole_lines && !r.ctrlz) return false;
      line = {std::string_view(r.buf + r.pos, r.end - r.pos), r.buf_offset + r.pos, false};
      r.pos = r.end;
      r.last_end = LineEnd::kNone;
      return true;
    }
    if (r.pos == 0 && r.end == r.cap) {
      line = {std::string_view(r.buf, r.cap), r.buf_offset, true};
      r.pos = r.end;
      r.skipping = true;
      r.cut_length = r.cap;
      return true;
    }
    // Everything from pos to end has been searched; only new bytes need to be.
    const std::size_t searched = r.end - r.pos;
    fill(r);
    scanned = r.pos + searched;
  }
}

std::uint64_t finish_cut_line(LogReader& r) {
  skip_to_line_start(r);
  return r.cut_length;
}

void settle_line_end(LogReader& r) { skip_to_line_start(r); }

bool next_piece(LogReader& r, std::string_view& piece) {
  for (;;) {
    if (!r.skipping) {
      skip_to_line_start(r);
      return false;
    }
    if (r.pos == r.end) {
      if (r.at_eof) {
        skip_to_line_start(r);
        return false;
      }
      fill(r);
      continue;
    }
    const char* cr = find_byte(r.buf + r.pos, r.end - r.pos, kCR);
    piece = std::string_view(r.buf + r.pos,
                             static_cast<std::size_t>((cr ? cr : r.buf + r.end) - (r.buf + r.pos)));
    skip_rest_counted(r);
    if (!piece.empty()) return true;
  }
}

void restart_reader(LogReader& r, std::uint64_t offset, bool skip_lf) {
  r.buf_offset = offset;
  r.pos = r.end = r.scanned = 0;
  r.at_eof = r.ctrlz = r.skipping = false;
  r.skip_lf = skip_lf;
}

bool next_block(LogReader& r, LogBlock& block) {
  if (!skip_to_line_start(r)) return false;
  for (;;) {
    if (const char* cr = find_last_byte(r.buf + r.pos, r.end - r.pos, kCR)) {
      auto at = static_cast<std::size_t>(cr - r.buf);
      if (r.whole_lines && at + 1 == r.end && !r.ctrlz) {
        // The last line's CR ends the bytes read, and its LF may follow: the
        // lines in front of it go, and it waits for what the file has next.
        if (const char* before = find_last_byte(r.buf + r.pos, at - r.pos, kCR)) {
          at = static_cast<std::size_t>(before - r.buf);
        } else if (r.at_eof) {
          return false;
        } else if (!(r.pos == 0 && r.end == r.cap)) {
          fill(r);
          continue;
        }
      }
      block = {std::string_view(r.buf + r.pos, at + 1 - r.pos), false};
      consume_line_end(r, at);
      return true;
    }
    if (r.at_eof) {
      if (r.whole_lines && !r.ctrlz) return false;
      block = {std::string_view(r.buf + r.pos, r.end - r.pos), false};
      r.pos = r.end;
      return true;
    }
    if (r.pos == 0 && r.end == r.cap) {
      block = {std::string_view(r.buf, r.cap), true};
      r.pos = r.end;
      r.skipping = true;
      r.cut_length = r.cap;
      return true;
    }
    fill(r);
  }
}

bool next_hit(LogReader& r, const TextFinder& f, LogHit& hit) {
  const std::size_t m = f.text.size();
  for (;;) {
    if (!reach_line_start(r, fill_unsearched, skip_rest_searched)) {
      unmap_window(r.window);
      return false;
    }
    // pos is a line start with bytes after it. Places whose text would run
    // past the bytes read wait for the next read, unless the file has ended.
    r.scanned = std::max(r.scanned, r.pos);
    const std::size_t limit = r.at_eof ? r.end : r.end - std::min(r.end - r.pos, m - 1);
    std::size_t q = limit;
    if (limit > r.scanned)
      q = r.scanned + scan_text(f, r.buf + r.scanned, r.end - r.scanned, limit - r.scanned, kCtrlZ);
    if (window_shrank(r)) continue;
    if (q < limit && r.buf[q] == kCtrlZ) {
      end_at_ctrlz(r, q);
      r.scanned = q;
      continue;
    }
    if (q < limit) {
      // The text stands at q: the line around it decides.
      const std::size_t start = line_start_of(r, q);
      if (start > q) {
        // q is the LF of a CR LF line end, which no line holds.
        r.scanned = q + 1;
        continue;
      }
      const std::size_t e = line_end_from(r, q + m);
      if (window_shrank(r)) continue;
      const bool cut = e == r.end && !r.at_eof && fills_buffer(r, start);
      if (e == r.end && !r.at_eof && !cut) {
        // The line goes on in bytes not read yet.
        count_ends(r, r.pos, start);
        r.pos = start;
        r.scanned = q;
        fill_unsearched(r);
        continue;
      }
      count_ends(r, r.pos, start);
      if (r.count) ++r.lines;
      // The first place in a line decides: a later one lies further back.
      const bool carries = q + m <= start + ShortString::kCapacity;
      hit = {std::string_view(r.buf + start, e - start), r.buf_offset + start};
      if (cut) {
        r.pos = r.end;
        r.scanned = r.end;
        r.skipping = true;
      } else if (e < r.end) {
        consume_line_end(r, e);
      } else {
        r.pos = r.end;
      }
      if (carries) return true;
      continue;
    }
    r.scanned = std::max(r.scanned, limit);
    if (r.at_eof) {
      // No more places: the rest are lines without the text.
      count_ends(r, r.pos, r.end);
      if (r.count && r.buf[r.end - 1] != kCR && line_start_of(r, r.end) < r.end) ++r.lines;
      r.pos = r.end;
      continue;
    }
    // Only the line that holds the unsearched places is kept for the next
    // read.
    if (const char* cr = find_last_byte(r.buf + r.pos, r.scanned - r.pos, kCR)) {
      const auto at = static_cast<std::size_t>(cr - r.buf);
      count_ends(r, r.pos, at);
      consume_line_end(r, at);
      if (r.count) ++r.lines;
      continue;
    }
    if (fills_buffer(r, r.pos)) {
      // One line fills the buffer, and the text stands nowhere in its first
      // 255 bytes: it is passed over.
      if (r.count) ++r.lines;
      r.pos = r.scanned;
      r.skipping = true;
      continue;
    }
    fill_unsearched(r);
  }
}

void map_reader(LogReader& r, std::size_t window) {
  std::uint64_t size = 0;
  if (!mappable_size(r.file, size) || size == 0 || r.end != 0) return;
  window = std::max(window, static_cast<std::size_t>(map_alignment()) + kMinHitBuffer);
  const auto first = static_cast<std::size_t>(std::min<std::uint64_t>(window, size));
  // Where the system maps no file of this kind, the log is read as before.
  if (!map_window(r.file, 0, first, r.window)) return;
  r.mapped = true;
  r.file_size = size;
  r.buf = const_cast<char*>(r.window.data);
  r.cap = window;
  r.end = first;
}

bool READLOGLINE(LogReader& r, ShortString& BUFF) {
  LogLine line;
  if (!next_line(r, line)) return false;
  BUFF.assign(line.text);
  return true;
}

}  // namespace tx
